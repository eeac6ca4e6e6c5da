// Writing an imported model: the KMF file, its shader file and the extra pictures, each to a
// temporary in the target folder, renamed into place only when all of them were written.
#include "import.h"

#include "render/geode.h"
#include "vireo/file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Pending
{
    std::string temp;
    std::string target;
};

std::string FolderOf(const std::string &path)
{
    size_t cut = path.find_last_of('/');
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

#ifndef _WIN32
// The mode a written file gets: the one of the file it replaces, else what the user's umask
// leaves of 0666, as for any new file (mkstemp makes its temporaries 0600). Windows files have
// no such mode.
mode_t TargetMode(const std::string &target)
{
    struct stat st;
    if (stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        return st.st_mode & 0777;
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}
#endif

// Creates a temporary beside 'target' and fills it through 'fill'; false with the reason.
bool WriteTemp(const std::string &target, const std::function<bool(const std::string &)> &fill,
               std::vector<Pending> &pending, std::string &error)
{
    std::string temp = target + ".tmpXXXXXX";
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back(0);
    int fd = mkstemp(name.data());
    if (fd < 0)
    {
        error = "cannot write '" + target + "': " + strerror(errno);
        return false;
    }
#ifndef _WIN32
    fchmod(fd, TargetMode(target));
#endif
    close(fd);
    temp = name.data();
    pending.push_back({temp, target});
    if (!fill(temp))
    {
        error = "cannot write '" + target + "': " + (errno ? strerror(errno) : "write failed");
        return false;
    }
    return true;
}

bool WriteBytes(const std::string &path, const void *data, size_t size)
{
    FILE *f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = size == 0 || fwrite(data, 1, size, f) == size;
    ok = (fclose(f) == 0) && ok;
    return ok;
}

} // namespace

std::string ImportShaderPath(const std::string &kmfPath)
{
    const std::string ext = ".kmf";
    if (kmfPath.size() > ext.size() && strcasecmp(kmfPath.c_str() + kmfPath.size() - ext.size(), ext.c_str()) == 0)
        return kmfPath.substr(0, kmfPath.size() - ext.size()) + ".shd";
    return kmfPath + ".shd";
}

bool WriteImportedModel(const ImportedModel &model, const std::string &kmfPath, std::string &error)
{
    std::vector<Pending> pending;
    auto discard = [&]() {
        for (const Pending &p : pending)
            remove(p.temp.c_str());
        return false;
    };

    errno = 0;
    bool ok = WriteTemp(
        kmfPath,
        [&](const std::string &temp) {
            QFile file(temp.c_str(), QFile::WRITE);
            if (!file.IsOpen() || !model.geode->ExportKMF(&file))
                return false;
            FILE *f = file.GetStream();
            return fflush(f) == 0 && !ferror(f);
        },
        pending, error);
    if (!ok)
        return discard();

    const std::string &text = model.shaderText;
    ok = WriteTemp(
        ImportShaderPath(kmfPath),
        [&](const std::string &temp) { return WriteBytes(temp, text.data(), text.size()); }, pending, error);
    if (!ok)
        return discard();

    std::string folder = FolderOf(kmfPath);
    for (const ImportedFile &f : model.files)
    {
        ok = WriteTemp(
            folder + f.name, [&](const std::string &temp) { return WriteBytes(temp, f.data.data(), f.data.size()); },
            pending, error);
        if (!ok)
            return discard();
    }

    for (size_t i = 0; i < pending.size(); i++)
    {
        if (rename(pending[i].temp.c_str(), pending[i].target.c_str()) != 0)
        {
            error = "cannot write '" + pending[i].target + "': " + strerror(errno);
            pending.erase(pending.begin(), pending.begin() + (long)i);
            return discard();
        }
    }
    return true;
}
