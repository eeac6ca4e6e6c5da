// A temporary directory that a test works in: created fresh, made the current directory for the
// test's life (the log and relative names land there), and removed afterwards.
#ifndef TESTS_VIREO_TEMPDIR_H
#define TESTS_VIREO_TEMPDIR_H

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ftw.h>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

class TempDirTest : public testing::Test
{
protected:
    std::string dir;
    std::string oldCwd;

    void SetUp() override
    {
        char tmpl[] = "/tmp/lacquer_test_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        oldCwd = cwd;
        ASSERT_EQ(chdir(dir.c_str()), 0);
    }

    void TearDown() override
    {
        if (!oldCwd.empty())
            (void)chdir(oldCwd.c_str());
        if (!dir.empty())
            nftw(
                dir.c_str(), [](const char *p, const struct stat *, int, struct FTW *) { return remove(p); }, 16,
                FTW_DEPTH | FTW_PHYS);
    }

public:
    static void WriteFile(const std::string &path, const std::string &data)
    {
        FILE *f = fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr) << path;
        ASSERT_EQ(fwrite(data.data(), 1, data.size(), f), data.size());
        fclose(f);
    }

    static std::string ReadFile(const std::string &path)
    {
        std::string data;
        FILE *f = fopen(path.c_str(), "rb");
        if (!f)
            return "<missing>";
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0)
            data.append(buf, n);
        fclose(f);
        return data;
    }

protected:
    // The names in the directory, sorted, joined by blanks.
    std::string Listing() const
    {
        std::string cmd = "ls -A " + dir;
        std::string out;
        if (FILE *p = popen(cmd.c_str(), "r")) {
            char buf[512];
            while (fgets(buf, sizeof buf, p))
                out += std::string(buf, strcspn(buf, "\n")) + " ";
            pclose(p);
        }
        return out;
    }
};

#endif
