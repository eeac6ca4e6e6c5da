// The view options: the values each option takes, and the messages for what it refuses.
#include "viewoptions.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

// Runs the parser on a command line as main would get it. The list is taken by value, so the
// program name can be put in front without touching the caller's list.
bool Parse(std::vector<const char *> args, EditorOptions &opt, std::string &error)
{
    // The parser passes over the first entry: an empty list still succeeds, and "model.kmf" given
    // alone is refused as an argument.
    args.insert(args.begin(), "lacquer");
    return ParseEditorOptions((int)args.size(), args.data(), opt, error);
}

TEST(CommandLine, ValuesAsSeparateArgumentsOrAfterEquals)
{
    EditorOptions opt;
    std::string error;
    ASSERT_TRUE(Parse({}, opt, error));
    EXPECT_TRUE(opt.renderPath.empty());
    EXPECT_FALSE(opt.haveAngles);
    // -1 marks that no layer was given; it cannot be mistaken for a choice, since "--layer -1" is
    // refused.
    EXPECT_EQ(opt.layer, -1);

    ASSERT_TRUE(Parse({"--render", "out.png", "--angles=10,-20.5,3e2", "--layer", "2", "--shader=car body"},
                      opt, error))
        << error;
    EXPECT_EQ(opt.renderPath, "out.png");
    ASSERT_TRUE(opt.haveAngles);
    EXPECT_FLOAT_EQ(opt.angles[0], 10.0f);
    EXPECT_FLOAT_EQ(opt.angles[1], -20.5f);
    EXPECT_FLOAT_EQ(opt.angles[2], 300.0f);
    EXPECT_EQ(opt.layer, 2);
    EXPECT_EQ(opt.shader, "car body");

    // The same opt is used again on purpose: renderPath held "out.png" after the call before and
    // must come back empty, so each parse starts from the defaults.
    ASSERT_TRUE(Parse({"--angles", "0,90,0", "--sheet", "sheet.png"}, opt, error)) << error;
    EXPECT_EQ(opt.sheetPath, "sheet.png");
    EXPECT_TRUE(opt.renderPath.empty());
    EXPECT_TRUE(opt.haveAngles);

    // The later of two wins; a value may itself start with dashes.
    ASSERT_TRUE(Parse({"--layer", "1", "--layer=0", "--shader", "--odd"}, opt, error));
    EXPECT_EQ(opt.layer, 0);
    EXPECT_EQ(opt.shader, "--odd");
}

TEST(CommandLine, RefusedWithAMessageNamingTheOption)
{
    // Number cases sit at the edges: 1e400 is beyond a double, 99999999999999999999 beyond 64
    // bits, and "1x" or "2a" start as numbers but have letters left over.
    struct
    {
        std::vector<const char *> args;
        const char *message;
    } cases[] = {
        {{"model.kmf"}, "unknown argument 'model.kmf'"},
        {{"--bogus=1"}, "unknown argument '--bogus=1'"},
        {{"--render"}, "--render needs a value"},
        {{"--render="}, "--render needs a value"},
        {{"--angles", "1,2"}, "--angles takes three numbers"},
        {{"--angles", "1,2,3,4"}, "--angles takes three numbers"},
        {{"--angles", "1,,3"}, "--angles takes three numbers"},
        {{"--angles", "nan,0,0"}, "--angles takes three numbers"},
        {{"--angles", "1e400,0,0"}, "--angles takes three numbers"},
        {{"--angles", " 1,0,0"}, "--angles takes three numbers"},
        {{"--angles", "1x,0,0"}, "--angles takes three numbers"},
        {{"--layer", "-1"}, "--layer takes a layer number"},
        {{"--layer", "1001"}, "--layer takes a layer number"},
        {{"--layer", "99999999999999999999"}, "--layer takes a layer number"},
        {{"--layer", "2a"}, "--layer takes a layer number"},
        {{"--sheet"}, "--sheet needs a value"},
        {{"--sheet", "a.png", "--render", "b.png"}, "--sheet and --render write different pictures"},
        {{"--sheet", "a.png", "--layer", "1"}, "--layer does not go with --sheet"},
        {{"--shader=body", "--sheet=a.png"}, "--shader does not go with --sheet"},
    };
    for (const auto &c : cases)
    {
        // Fresh for each case, so a message left by an earlier one cannot satisfy the check.
        EditorOptions opt;
        std::string error;
        EXPECT_FALSE(Parse(c.args, opt, error)) << c.message;
        // Only a part has to match, so the parser may add words around it.
        EXPECT_THAT(error, testing::HasSubstr(c.message));
    }
}

} // namespace
