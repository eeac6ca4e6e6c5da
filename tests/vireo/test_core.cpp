// Named objects, strings and rectangles.
#include "vireo/object.h"
#include "vireo/qstring.h"

#include <gtest/gtest.h>

namespace {

// Adds nothing to QObject, so the class name and the placeholder names seen below are the base's
// own.
struct Named : QObject
{
};

TEST(QObject, NamesAndDefaults)
{
    Named o;
    EXPECT_STREQ(o.ClassName(), "object");
    EXPECT_STREQ(o.GetName(), "<unnamed>");
    o.SetName("wheel");
    EXPECT_STREQ(o.GetName(), "wheel");
    // A null name gets a different placeholder from an object that was never named.
    o.SetName(nullptr);
    EXPECT_STREQ(o.GetName(), "<null-named>");
}

TEST(QString, AssignCompareLower)
{
    QString s;
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_STREQ(s.GetText(), "");
    s = "Car Body";
    EXPECT_TRUE(s.Equals("Car Body"));
    EXPECT_FALSE(s.Equals("car body"));
    s.ToLower();
    EXPECT_STREQ(s.GetText(), "car body");
    // Offset 4 skips "car ", so the source is the tail of the buffer being replaced; the
    // assignment must not lose that text before it has been copied.
    s = s.GetText() + 4; // assigning a text inside its own buffer
    EXPECT_STREQ(s.GetText(), "body");
    QString copy(s);
    copy = "x";
    EXPECT_STREQ(s.GetText(), "body");
}

TEST(QString, GuardOverwriteIsReported)
{
    QString s("abc");
    char *p = const_cast<char *>(s.GetText());
    // "abc" fills indexes 0 to 2 and its terminator 3, so index 4 is the first byte past the
    // string.
    p[4] = 'Z'; // the guard byte after the terminator
    testing::internal::CaptureStderr();
    // Assigning is what triggers the check of the old buffer; the report quotes the old text and
    // the stray byte, and the new text is still stored.
    s = "next";
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("qstring: memory modified beyond buffer end! see qstring! (abc/Z!="), std::string::npos);
    EXPECT_STREQ(s.GetText(), "next");
}

TEST(QRect, ClipAndIntersect)
{
    struct Case
    {
        QRect r, other, want;
    } cases[] = {
        {{10, 10, 20, 20}, {0, 0, 100, 100}, {10, 10, 20, 20}},
        {{-5, -5, 20, 20}, {0, 0, 10, 10}, {0, 0, 10, 10}},
        {{200, 200, 5, 5}, {0, 0, 100, 100}, {200, 200, 0, 0}},
        {{10, 10, -4, 5}, {0, 0, 100, 100}, {10, 10, 0, 0}},
    };
    // For example, x from -5 to 15 clipped to 0 to 10 leaves x 0 and width 10.
    for (const Case &c : cases) {
        QRect r = c.r;
        r.Clip(c.other);
        EXPECT_EQ(r.width, c.want.width);
        EXPECT_EQ(r.height, c.want.height);
        // The position of an empty result is left unchecked; only its zero size matters.
        if (c.want.width > 0) {
            EXPECT_EQ(r.x, c.want.x);
            EXPECT_EQ(r.y, c.want.y);
        }
    }
    QRect out;
    Intersect(QRect(0, 0, 10, 10), QRect(5, 5, 10, 10), out);
    EXPECT_EQ(out.x, 5);
    EXPECT_EQ(out.width, 5);
    // out still holds the previous overlap, so the zeros prove that it is overwritten when nothing
    // overlaps.
    Intersect(QRect(0, 0, 10, 10), QRect(20, 20, 10, 10), out);
    EXPECT_EQ(out.width, 0);
    EXPECT_EQ(out.height, 0);
    EXPECT_TRUE(QRect(0, 0, 0, 5).IsEmpty());
    EXPECT_TRUE(QRect(0, 0, 5, -1).IsEmpty());
    EXPECT_FALSE(QRect(0, 0, 1, 1).IsEmpty());
    EXPECT_TRUE(QRect(0, 0, 2, 2).Contains(1, 1));
    // The right edge is exclusive: width 2 from 0 covers x 0 and 1.
    EXPECT_FALSE(QRect(0, 0, 2, 2).Contains(2, 1));
}

} // namespace
