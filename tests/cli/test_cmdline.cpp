// The command line: modes, their files, and the lines that are refused with a reason.
#include "cmdline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(CommandLine, ModesFilesAndRefusals)
{
    struct Case
    {
        std::vector<const char *> args;
        bool ok;
        CommandLine::Mode mode;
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
        {{"--check"}, false, CommandLine::CHECK, {}, "--check needs FILE.shd..."},
        {{"--chek", "a.shd"}, false, CommandLine::EDIT, {}, "unknown option '--chek'"},
        {{"--check=a.shd"}, false, CommandLine::EDIT, {}, "--check takes no value"},
        {{"a.shd"}, false, CommandLine::EDIT, {}, "unexpected argument 'a.shd'"},
        {{"-x"}, false, CommandLine::EDIT, {}, "unknown option '-x'"},
        {{""}, false, CommandLine::EDIT, {}, "unexpected argument ''"},
    };
    for (const Case &c : cases) {
        std::string line;
        for (const char *a : c.args)
            line += std::string(a) + " ";
        CommandLine cl;
        ASSERT_EQ(ParseCommandLine((int)c.args.size(), c.args.data(), cl), c.ok) << line << cl.error;
        if (c.ok) {
            EXPECT_EQ(cl.mode, c.mode) << line;
            EXPECT_EQ(cl.files, c.files) << line;
            EXPECT_EQ(cl.error, "") << line;
        } else {
            EXPECT_NE(cl.error.find(c.error), std::string::npos) << line << ": " << cl.error;
        }
    }
    std::string usage = CommandLineUsage("lacquer");
    EXPECT_NE(usage.find("lacquer --check FILE.shd..."), std::string::npos) << usage;
}

} // namespace
