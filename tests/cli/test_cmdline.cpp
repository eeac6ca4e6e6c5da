// The command line: modes, their files, the view's choices, and the lines that are refused
// with a reason.
#include "core/cmdline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs one table of command lines through ParseCommandLine and checks either the mode and files or
// the reason for refusal. The rows also fix which rule wins: "--layer 1 --sheet a.png --help" is
// accepted as HELP, though "--sheet a.png --layer 1" is refused because the two don't go together.
// A new rule needs only a new row.
TEST(CommandLine, ModesFilesAndRefusals)
{
    // Which fields count depends on ok: mode and files are compared for accepted rows, error for
    // refused ones. The mode in a refused row only fills its place.
    struct Case
    {
        // The arguments alone, with no program name in front, so the empty row is a call with a
        // count of 0.
        std::vector<const char *> args;
        bool ok;
        CommandLine::Mode mode;
        // What is left in typed order once options and their values are taken out: "car.kmf
        // --layer 1 a.shd" gives car.kmf, a.shd.
        std::vector<std::string> files;
        const char *error; // a part of the reason, for refused lines
    } cases[] = {
        {{}, true, CommandLine::EDIT, {}, ""},
        {{"--check", "a.shd", "b.shd"}, true, CommandLine::CHECK, {"a.shd", "b.shd"}, ""},
        {{"a.shd", "--check"}, true, CommandLine::CHECK, {"a.shd"}, ""},
        {{"--check", "--", "--odd.shd", "-"}, true, CommandLine::CHECK, {"--odd.shd", "-"}, ""},
        {{"--check", "--check", "a.shd"}, true, CommandLine::CHECK, {"a.shd"}, ""},
        {{"--help"}, true, CommandLine::HELP, {}, ""},
        {{"--check", "a.shd", "-h"}, true, CommandLine::HELP, {}, ""},
        {{"--layer", "1", "--sheet", "a.png", "--help"}, true, CommandLine::HELP, {}, ""},
        {{"--render", "a.png"}, true, CommandLine::RENDER, {}, ""},
        {{"--version"}, true, CommandLine::VERSION, {}, ""},
        {{"--version", "--help"}, true, CommandLine::HELP, {}, ""},
        {{"--version", "a.shd"}, false, CommandLine::EDIT, {}, "unexpected argument 'a.shd'"},
        {{"--version", "--check", "a.shd"}, false, CommandLine::EDIT, {}, "--version and --check can't be used together"},
        {{"--version", "--layer", "1"}, false, CommandLine::EDIT, {}, "--layer does not go with --version"},
        {{"--angles", "0,90,0", "--sheet", "a.png"}, true, CommandLine::SHEET, {}, ""},
        {{"--layer=1", "--shader", "body"}, true, CommandLine::EDIT, {}, ""},
        {{"--check"}, false, CommandLine::CHECK, {}, "--check needs PATH..."},
        {{"--chek", "a.shd"}, false, CommandLine::EDIT, {}, "unknown option '--chek'"},
        {{"--bogus=1"}, false, CommandLine::EDIT, {}, "unknown option '--bogus'"},
        {{"--check=a.shd"}, false, CommandLine::EDIT, {}, "--check takes no value"},
        // The editor and the pictures take the paths of what they open (checked when they start).
        {{"a.shd"}, true, CommandLine::EDIT, {"a.shd"}, ""},
        {{"car.kmf", "--layer", "1", "a.shd"}, true, CommandLine::EDIT, {"car.kmf", "a.shd"}, ""},
        {{"--render", "a.png", "model.kmf"}, true, CommandLine::RENDER, {"model.kmf"}, ""},
        {{"mods/car", "--sheet", "a.png"}, true, CommandLine::SHEET, {"mods/car"}, ""},
        {{"-x"}, false, CommandLine::EDIT, {}, "unknown option '-x'"},
        {{""}, true, CommandLine::EDIT, {""}, ""},
        {{"--render"}, false, CommandLine::EDIT, {}, "--render needs a value (OUT.png)"},
        {{"--render="}, false, CommandLine::EDIT, {}, "--render needs a value (OUT.png)"},
        {{"--sheet"}, false, CommandLine::EDIT, {}, "--sheet needs a value (OUT.png)"},
        {{"--angles", "1,2"}, false, CommandLine::EDIT, {}, "--angles takes three numbers"},
        {{"--angles", "1,2,3,4"}, false, CommandLine::EDIT, {}, "--angles takes three numbers"},
        {{"--angles", "1,,3"}, false, CommandLine::EDIT, {}, "--angles takes three numbers"},
        {{"--angles", "nan,0,0"}, false, CommandLine::EDIT, {}, "--angles takes three numbers"},
        {{"--angles", "1e400,0,0"}, false, CommandLine::EDIT, {}, "--angles takes three numbers"},
        {{"--angles", " 1,0,0"}, false, CommandLine::EDIT, {}, "--angles takes three numbers"},
        {{"--angles", "1x,0,0"}, false, CommandLine::EDIT, {}, "--angles takes three numbers"},
        {{"--layer", "-1"}, false, CommandLine::EDIT, {}, "--layer takes a layer number"},
        {{"--layer", "1001"}, false, CommandLine::EDIT, {}, "--layer takes a layer number"},
        {{"--layer", "99999999999999999999"}, false, CommandLine::EDIT, {}, "--layer takes a layer number"},
        {{"--layer", "2a"}, false, CommandLine::EDIT, {}, "--layer takes a layer number"},
        {{"--sheet", "a.png", "--render", "b.png"}, false, CommandLine::EDIT, {}, "--sheet and --render can't be used together"},
        {{"--check", "a.shd", "--render", "b.png"}, false, CommandLine::EDIT, {}, "--check and --render can't be used together"},
        {{"--sheet", "a.png", "--layer", "1"}, false, CommandLine::EDIT, {}, "--layer does not go with --sheet"},
        {{"--shader=body", "--sheet=a.png"}, false, CommandLine::EDIT, {}, "--shader does not go with --sheet"},
        {{"--angles", "1,2,3", "--check", "a.shd"}, false, CommandLine::EDIT, {}, "--angles does not go with --check"},
    };
    for (const Case &c : cases) {
        // Joined only for the failure messages, since the rows have no names of their own.
        std::string line;
        for (const char *a : c.args)
            line += std::string(a) + " ";
        // A new object for each row, so files or an error from the row before can't pass for this
        // row's result.
        CommandLine cl;
        // A wrong verdict ends the whole test here, leaving later rows unrun, while the EXPECT
        // checks below let the loop go on. The parse is done before the message is built, so
        // cl.error already holds the reason.
        ASSERT_EQ(ParseCommandLine((int)c.args.size(), c.args.data(), cl), c.ok) << line << cl.error;
        if (c.ok) {
            EXPECT_EQ(cl.mode, c.mode) << line;
            EXPECT_EQ(cl.files, c.files) << line;
            EXPECT_EQ(cl.error, "") << line;
        } else {
            // A substring is enough, so the message may say more around it. A refused row must
            // give some text, because an empty one would be found in any message.
            EXPECT_NE(cl.error.find(c.error), std::string::npos) << line << ": " << cl.error;
        }
    }
}

// Parses three lines into the same object: none for the defaults, then both spellings of the
// options, then repeated ones.
TEST(CommandLine, ViewChoicesAsSeparateArgumentsOrAfterEquals)
{
    CommandLine cl;
    // With a count of 0 the parser has to succeed without reading the null array.
    ASSERT_TRUE(ParseCommandLine(0, nullptr, cl));
    EXPECT_TRUE(cl.view.renderPath.empty());
    EXPECT_FALSE(cl.view.haveAngles);
    // -1 means no layer was chosen. It can't be 0, which is a layer one can ask for, and "--layer
    // -1" is refused, so typing can't produce it.
    EXPECT_EQ(cl.view.layer, -1);

    // Six arguments but four options, as --render and --layer each take the next argument as their
    // value. The angles cover a sign, a fraction and an exponent: 3e2 is read as 300.
    const char *render[] = {"--render", "out.png", "--angles=10,-20.5,3e2", "--layer", "2", "--shader=car body"};
    // The count is written by hand and must change with the array above.
    ASSERT_TRUE(ParseCommandLine(6, render, cl)) << cl.error;
    EXPECT_EQ(cl.view.renderPath, "out.png");
    ASSERT_TRUE(cl.view.haveAngles);
    EXPECT_FLOAT_EQ(cl.view.angles[0], 10.0f);
    EXPECT_FLOAT_EQ(cl.view.angles[1], -20.5f);
    EXPECT_FLOAT_EQ(cl.view.angles[2], 300.0f);
    EXPECT_EQ(cl.view.layer, 2);
    EXPECT_EQ(cl.view.shader, "car body");

    // The later of two wins; a value may itself start with dashes.
    const char *twice[] = {"--layer", "1", "--layer=0", "--shader", "--odd"};
    ASSERT_TRUE(ParseCommandLine(5, twice, cl)) << cl.error;
    // 0 differs from the 1 given first, from the 2 left by the previous parse and from the default
    // -1, so only the last --layer can explain it.
    EXPECT_EQ(cl.view.layer, 0);
    EXPECT_EQ(cl.view.shader, "--odd");
}

// Looks for fragments of the usage text, so their order and the wording between them stay free,
// but spacing and line breaks inside a fragment must match exactly.
TEST(CommandLine, UsageHasASynopsisPerModeAndEveryOption)
{
    // The name given here has to appear in each synopsis line below.
    std::string usage = CommandLineUsage("lacquer");
    for (const char *line : {"usage: lacquer [PATH...] [--angles RX,RY,RZ] [--layer N] [--shader NAME]\n",
                             "       lacquer --check PATH...\n",
                             "       lacquer --render OUT.png [PATH...] [--angles RX,RY,RZ] [--layer N] [--shader NAME]\n",
                             "       lacquer --sheet OUT.png [PATH...] [--angles RX,RY,RZ]\n",
                             "A model alone: the .shd of the same name beside it, else edit.shd",
                             "settings:\n  The mod's lacquer.ini (model, size, window and view sizes, fog) is read, never\n",
                             "  --sheet OUT.png    draw a contact sheet",
                             "\n                     shader file with its name",
                             "environment:\n  LACQUER_PLATFORM   x11 or egl"})
        EXPECT_NE(usage.find(line), std::string::npos) << line << "\nin:\n" << usage;
}

} // namespace
