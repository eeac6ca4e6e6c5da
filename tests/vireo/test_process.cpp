// Running another program: its status and output, arguments passed unchanged, programs that
// cannot start, run too long or write more than is kept.
#include <gtest/gtest.h>

#include "vireo/platform/platform.h"

#include <string>
#include <vector>

#ifndef _WIN32
TEST(RunProgram, StatusOutputAndArguments)
{
    struct Case
    {
        std::vector<std::string> argv;
        int status;
        std::string output;
    } cases[] = {
        {{"/bin/sh", "-c", "echo out; echo err >&2; exit 3"}, 3, "out\nerr\n"},
        // Each argument arrives as it was given: blanks, quotes, backslashes, an empty one.
        {{"/bin/sh", "-c", "printf '[%s]' \"$@\"", "sh", "a b", "q\"uote", "back\\slash", ""},
         0,
         "[a b][q\"uote][back\\slash][]"},
        // Standard input is empty, not the caller's terminal.
        {{"/bin/sh", "-c", "cat; echo done"}, 0, "done\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.argv.back());
        plat::ProgramResult r = plat::RunProgram(c.argv, 20000);
        EXPECT_EQ(r.status, c.status) << r.failure;
        EXPECT_EQ(r.output, c.output);
        EXPECT_EQ(r.failure, "");
    }
}

TEST(RunProgram, FailuresSayWhy)
{
    plat::ProgramResult missing = plat::RunProgram({"/nonexistent/lacquer-import"}, 1000);
    EXPECT_EQ(missing.status, -1);
    EXPECT_NE(missing.failure.find("can't start /nonexistent/lacquer-import"), std::string::npos) << missing.failure;

    plat::ProgramResult slow = plat::RunProgram({"/bin/sh", "-c", "echo started; exec sleep 30"}, 300);
    EXPECT_EQ(slow.status, -1);
    EXPECT_EQ(slow.output, "started\n");
    EXPECT_NE(slow.failure.find("did not end"), std::string::npos) << slow.failure;

    plat::ProgramResult killed = plat::RunProgram({"/bin/sh", "-c", "kill -9 $$"}, 20000);
    EXPECT_EQ(killed.status, -1);
    EXPECT_NE(killed.failure.find("signal 9"), std::string::npos) << killed.failure;

    EXPECT_EQ(plat::RunProgram({}, 0).status, -1);
}

// A program writing more than is kept is not blocked: it ends, and the first megabyte is kept.
TEST(RunProgram, LongOutputIsBoundedAndNeverBlocks)
{
    plat::ProgramResult r = plat::RunProgram({"/bin/sh", "-c", "head -c 3000000 /dev/zero; exit 5"}, 60000);
    EXPECT_EQ(r.status, 5) << r.failure;
    EXPECT_EQ(r.output.size(), (size_t)1 << 20);
}
#endif
