// Integer expressions: notations, precedence, unary operators, wrapping and malformed text.
#include "vireo/info.h"

#include <climits>
#include <string>

#include <gtest/gtest.h>

namespace {

TEST(QEvalInt, Expressions)
{
    struct Case
    {
        const char *text;
        int32_t want;
    } cases[] = {
        {"", 0},
        {"   42  ", 42},
        {"12+3", 15},
        {"2+3*4", 14},
        {"10-3-2", 5},
        {"100/7%4", 2},
        {"(1+2)*3", 9},
        {"640*2", 1280},
        {"512+128", 640},
        {"7/0", 0},
        {"7%0", 0},
        {"-7/2", -3},
        {"-7%3", -1},
        {"$ff", 255},
        {"$1F", 31},
        {"0x1F", 31},
        {"0X1f", 31},
        {"017", 15},
        {"09", 0},
        {"0", 0},
        {"#101", 5},
        {"#1010", 10},
        {"$", 0},
        {"$ 10", 16},
        {"1|2&3", 3},
        {"6&3^1", 3},
        {"~0", -1},
        {"3x4", 12},
        {"3X4", 3},
        {"-2+3", -5},
        {"2*-3+1", -8},
        {"5 - -2", 7},
        {"+4*2", 8},
        {"(-2)+3", 1},
        {"1 2", 1},
        {"2)+3", 2},
        {"(2+3", 5},
        {"1+", 2},
    };
    for (const Case &c : cases)
        EXPECT_EQ(QEvalInt(c.text), c.want) << "'" << c.text << "'";
}

// Digits and operators wrap in 32 bits; the one quotient that cannot be represented is defined.
TEST(QEvalInt, WrapsInThirtyTwoBits)
{
    struct Case
    {
        const char *text;
        int32_t want;
    } cases[] = {
        {"2147483647+1", INT32_MIN},
        {"2147483648", INT32_MIN},
        {"4294967296", 0},
        {"99999999999", 1215752191},
        {"$FFFFFFFFF", -1},
        {"65536*65536", 0},
        {"0-2147483647-2", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"(0-2147483647-1)/(0-1)", INT32_MIN},
        {"(0-2147483647-1)%(0-1)", 0},
        {"-(0-2147483647-1)", INT32_MIN},
    };
    for (const Case &c : cases)
        EXPECT_EQ(QEvalInt(c.text), c.want) << "'" << c.text << "'";
}

// The reason a text is not one whole expression that says its value; none for the notations
// the format documents.
TEST(QEvalInt, ProblemOfTheText)
{
    struct Case
    {
        const char *text;
        const char *problem; // none: the text says exactly its value
    } cases[] = {
        {"40", nullptr},
        {" 20*2 ", nullptr},
        {"$1F|#1010", nullptr},
        {"-(1+2)", nullptr},
        {"0", nullptr},
        {"0x1f", nullptr},
        {"", "no value"},
        {"forty", "not an integer expression"},
        {"1,5", "not an integer expression"},
        {"4 2", "not an integer expression"},
        {"(1+2", "not an integer expression"},
        {"1+", "not an integer expression"},
        {"40\t", "not an integer expression"},
        {"$", "a number without digits"},
        {"0x", "a number without digits"},
        {"040", "a leading 0 makes it octal"},
        {"99999999999", "a number too large for 32 bits"},
        {"7/0", "a division by zero"},
        {"7%(1-1)", "a division by zero"},
    };
    for (const Case &c : cases) {
        const char *problem = "unset";
        int32_t v = QEvalInt(c.text, &problem);
        EXPECT_EQ(v, QEvalInt(c.text)) << "'" << c.text << "'";
        EXPECT_STREQ(problem, c.problem) << "'" << c.text << "'";
    }
}

// Texts beyond the old fixed limits (127 characters, 40 postfix entries) still evaluate, and
// texts far beyond any limit give a defined value without running off a buffer or the stack.
TEST(QEvalInt, LongAndDeepTexts)
{
    EXPECT_EQ(QEvalInt((std::string(200, ' ') + "42").c_str()), 42);
    std::string sum = "1";
    for (int i = 0; i < 99; i++)
        sum += "+1";
    EXPECT_EQ(QEvalInt(sum.c_str()), 100);
    std::string nested = std::string(30, '(') + "7" + std::string(30, ')') + "*2";
    EXPECT_EQ(QEvalInt(nested.c_str()), 14);

    std::string hugeSum = "1";
    for (int i = 0; i < 5000; i++)
        hugeSum += "+1";
    int32_t first = QEvalInt(hugeSum.c_str());
    EXPECT_EQ(QEvalInt(hugeSum.c_str()), first);
    EXPECT_GT(first, 0);

    for (char c : {'(', '-', '~', '+'}) {
        std::string deep = std::string(100000, c) + "1";
        EXPECT_EQ(QEvalInt(deep.c_str()), QEvalInt(deep.c_str())) << c;
    }
    // More than 39 values waiting on the stack: the extra ones are lost, not written past it.
    std::string wide;
    for (int i = 0; i < 60; i++)
        wide += "1+(";
    wide += "1";
    QEvalInt(wide.c_str());
    // Bytes above 127 are tokens of their own that no rule accepts.
    EXPECT_EQ(QEvalInt("5\xff+1"), 5);
}

// Every text of up to 127 characters nests shallow enough to keep its value: deep groups and
// chains of unary operators are evaluated, not cut off.
TEST(QEvalInt, DeepNestingWithinOneHundredTwentySevenCharacters)
{
    auto rep = [](const char *s, int n) {
        std::string r;
        for (int i = 0; i < n; i++)
            r += s;
        return r;
    };
    struct Case
    {
        std::string text;
        int32_t want;
    } cases[] = {
        {rep("(", 64) + "1", 1},
        {rep("(", 126) + "1", 1},
        {rep("(", 63) + "5" + rep(")", 63), 5},
        {rep("-(", 33) + "1", -1},
        {rep("-(", 63) + "1", -1},
        {rep("-", 125) + "1", -1},
        {rep("-", 126) + "1", 1},
        {rep("~", 126) + "1", 1},
        {rep("+", 126) + "7", 7},
        {rep("(", 100) + "2*" + rep("-(", 11) + "3", -6},
    };
    for (const Case &c : cases) {
        ASSERT_LE(c.text.size(), 127u);
        EXPECT_EQ(QEvalInt(c.text.c_str()), c.want) << "'" << c.text << "'";
    }
}

// A missing operand never reads a value left over from an earlier evaluation.
TEST(QEvalInt, NoStateCarriesOver)
{
    EXPECT_EQ(QEvalInt("77"), 77);
    EXPECT_EQ(QEvalInt("-"), 0);
    EXPECT_EQ(QEvalInt("123456"), 123456);
    EXPECT_EQ(QEvalInt("~"), -1);
}

} // namespace
