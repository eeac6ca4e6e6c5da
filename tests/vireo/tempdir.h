// A temporary directory that a test works in: created fresh, made the current directory for the
// test's life (the log and relative names land there), and removed afterwards.
#ifndef TESTS_VIREO_TEMPDIR_H
#define TESTS_VIREO_TEMPDIR_H

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "support/testfs.h"

// The tests written on this fixture write their files with the one helper.
using testfs::WriteFile;

class TempDirTest : public testing::Test
{
protected:
    std::string dir;
    std::string oldCwd;

    void SetUp() override
    {
        namespace fs = std::filesystem;
        std::error_code ec;
        dir = testfs::MakeTempDir("lacquer_test_");
        ASSERT_FALSE(dir.empty());
        oldCwd = fs::current_path(ec).string();
        ASSERT_FALSE(ec) << ec.message();
        fs::current_path(dir, ec);
        ASSERT_FALSE(ec) << ec.message();
    }

    void TearDown() override
    {
        std::error_code ec;
        if (!oldCwd.empty())
            std::filesystem::current_path(oldCwd, ec);
        if (!dir.empty())
            std::filesystem::remove_all(dir, ec);
    }

public:
    // What is left to read of an open file.
    static std::string ReadRest(FILE *f)
    {
        std::string data;
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0)
            data.append(buf, n);
        return data;
    }

    static std::string ReadFile(const std::string &path)
    {
        FILE *f = fopen(path.c_str(), "rb");
        if (!f)
            return "<missing>";
        std::string data = ReadRest(f);
        fclose(f);
        return data;
    }

protected:
    // The names in the directory, sorted, joined by blanks.
    std::string Listing() const
    {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto &e : std::filesystem::directory_iterator(dir, ec))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        std::string out;
        for (const std::string &n : names)
            out += n + " ";
        return out;
    }
};

#endif
