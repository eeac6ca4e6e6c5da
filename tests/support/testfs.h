// File-system helpers for tests and benchmarks that run on both POSIX systems and Windows: a
// fresh temporary folder (and one removed when the test ends), making a folder, entering one,
// whole files read, written and saved the way editors save, the small pictures tests write, the
// process id, and pointing the standard error stream at a file. Each has one definition per system here, so the tests
// themselves stay portable.
#ifndef TESTS_SUPPORT_TESTFS_H
#define TESTS_SUPPORT_TESTFS_H

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <random>
#include <string>
#include <system_error>

#include <fcntl.h>
#ifdef _WIN32
#include <direct.h>
#include <io.h>
#include <process.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace testfs {

// A new, empty folder under the system's temporary folder, named prefix plus a random number;
// empty when none could be made.
inline std::string MakeTempDir(const char *prefix)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path base = fs::temp_directory_path(ec);
    if (ec)
        return "";
    std::random_device rd;
    for (int i = 0; i < 100; i++) {
        fs::path p = base / (std::string(prefix) + std::to_string(rd()));
        if (fs::create_directory(p, ec))
            return p.string();
    }
    return "";
}

// A fresh temporary folder (as MakeTempDir) removed with everything in it when the object goes,
// so that a test that ends early at a failed assertion leaves nothing behind. Keep() leaves it
// for a look after the test.
class TempDir
{
public:
    explicit TempDir(const char *prefix = "lacquer_test_") : path(MakeTempDir(prefix)) {}
    ~TempDir()
    {
        std::error_code ec;
        if (!path.empty() && !kept)
            std::filesystem::remove_all(path, ec);
    }
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    // The folder; empty when none could be made.
    const std::string &Path() const { return path; }
    void Keep() { kept = true; }

private:
    std::string path;
    bool kept = false;
};

// Makes one folder (its parent must exist); true when it was made.
inline bool MakeDir(const std::string &path)
{
#ifdef _WIN32
    return _mkdir(path.c_str()) == 0;
#else
    return mkdir(path.c_str(), 0755) == 0;
#endif
}

inline bool ChangeDir(const std::string &path)
{
#ifdef _WIN32
    return _chdir(path.c_str()) == 0;
#else
    return chdir(path.c_str()) == 0;
#endif
}

// A whole file's bytes; empty when it cannot be read.
inline std::string ReadFile(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Writes the bytes as the whole file; true when all were written. A failure is also said on the
// standard error stream, so that a test that goes on without its file shows why it fails.
inline bool WriteFile(const std::string &path, const std::string &data)
{
    std::ofstream f(path, std::ios::binary);
    f << data;
    f.close();
    if (!f)
        fprintf(stderr, "testfs: can't write %s\n", path.c_str());
    return (bool)f;
}

// Saves as editors do: a new file beside it, renamed over the old one.
inline bool SaveRenamed(const std::string &path, const std::string &data)
{
    const std::string part = path + ".part";
    std::error_code ec;
    if (!WriteFile(part, data))
        return false;
    std::filesystem::rename(part, path, ec);
    return !ec;
}

// An uncompressed 24-bit TGA of one colour.
inline std::string SolidTGA(int width, int height, unsigned char r, unsigned char g, unsigned char b)
{
    std::string t(18, '\0');
    t[2] = 2;
    t[12] = (char)(width & 0xff);
    t[13] = (char)(width >> 8);
    t[14] = (char)(height & 0xff);
    t[15] = (char)(height >> 8);
    t[16] = 24;
    for (int i = 0; i < width * height; i++)
        t += {(char)b, (char)g, (char)r};
    return t;
}

inline int ProcessId()
{
#ifdef _WIN32
    return _getpid();
#else
    return (int)getpid();
#endif
}

// Sends what is written to the standard error stream (descriptor 2) into the file path, created
// or emptied, until RestoreStderr is given the returned descriptor; -1 when it failed.
inline int RedirectStderr(const char *path)
{
    fflush(stderr);
#ifdef _WIN32
    int file = _open(path, _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
    int saved = file < 0 ? -1 : _dup(2);
    if (saved >= 0)
        _dup2(file, 2);
    if (file >= 0)
        _close(file);
#else
    int file = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int saved = file < 0 ? -1 : dup(2);
    if (saved >= 0)
        dup2(file, 2);
    if (file >= 0)
        close(file);
#endif
    return saved;
}

inline void RestoreStderr(int saved)
{
    if (saved < 0)
        return;
    fflush(stderr);
#ifdef _WIN32
    _dup2(saved, 2);
    _close(saved);
#else
    dup2(saved, 2);
    close(saved);
#endif
}

} // namespace testfs

#endif
