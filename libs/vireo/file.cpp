#include "vireo/file.h"

#include "vireo/info.h"
#include "vireo/log.h"
#include "vireo/qmem.h"

#include <cerrno>
#include <climits>
#include <cstring>

// The buffer the string Read fills, shared by every file: it stays between calls and grows only
// for a longer string, so reading many short names does not allocate per name. Any file's
// destruction releases it.
static char *stringBuffer = nullptr;
static int32_t stringCapacity = 0;

static void ReleaseStringBuffer()
{
    QFree(stringBuffer);
    stringBuffer = nullptr;
    stringCapacity = 0;
}

static const char *OpenMode(int mode)
{
    switch (mode) {
    case READ: return "rb";
    case WRITE: return "wb";
    case READ_UPDATE: return "rb+";
    case WRITE_UPDATE: return "wb+";
    case READ_TEXT: return "r";
    default: return nullptr;
    }
}

QFile::QFile(const char *fileName, int flags)
    : stream(nullptr), mode(flags & 0xff), ungot(0), fileFlags(0), memory(nullptr), memLength(0), memPos(nullptr)
{
    SetName(fileName);
    const char *how = OpenMode(mode);
    if (how && fileName)
        stream = fopen(QTranslatePath(fileName), how);

    if (!(flags & MEMORY))
        return;
    if (mode != READ && mode != READ_TEXT) {
        QWarn("QFile:ctor MEMORY req'd for '%s' but incompatible mode given", GetName());
        return;
    }
    if (!stream)
        return;
    if (fseek(stream, 0, SEEK_END) != 0)
        return;
    long length = ftell(stream);
    if (length <= 0) {
        // An empty (or unmeasurable) file stays a stream file.
        fseek(stream, 0, SEEK_SET);
        return;
    }
    char *buf = length <= INT32_MAX ? (char *)QMalloc((size_t)length) : nullptr;
    if (!buf) {
        QWarn("QFile:ctor; not enough memory to preload file '%s'", GetName());
        memLength = 0;
        // Leave the stream where a fresh open would: at the start.
        fseek(stream, 0, SEEK_SET);
        return;
    }
    fseek(stream, 0, SEEK_SET);
    size_t got = fread(buf, 1, (size_t)length, stream);
    fclose(stream);
    stream = nullptr;
    memory = buf;
    memLength = (int32_t)got; // a file that shrank meanwhile serves only what was read
    memPos = memory;
    fileFlags |= FILE_OWNSMEM;
}

QFile::QFile(const void *data, int32_t size, const char *name)
    : stream(nullptr), mode(READ), ungot(0), fileFlags(0), memory(nullptr), memLength(0), memPos(nullptr)
{
    SetName(name);
    // No bytes is still an open (empty) file; it needs an address to mark it open.
    static const char nothing = 0;
    memory = data && size > 0 ? (const char *)data : &nothing;
    memLength = data && size > 0 ? size : 0;
    memPos = memory;
}

QFile::~QFile()
{
    if (memory && (fileFlags & FILE_OWNSMEM))
        QFree((void *)memory);
    memory = nullptr;
    if (stream)
        fclose(stream);
    stream = nullptr;
    ReleaseStringBuffer();
}

char QFile::GetChar()
{
    if (fileFlags & FILE_UNGET) {
        fileFlags &= ~FILE_UNGET;
        return ungot;
    }
    if (memory) {
        if (memPos < memory + memLength)
            return *memPos++;
        return 0;
    }
    if (stream)
        return (char)fgetc(stream);
    return 0;
}

void QFile::UnGetChar(char c)
{
    ungot = c;
    fileFlags |= FILE_UNGET;
}

bool QFile::IsEOF() const
{
    if (memory) {
        if (fileFlags & FILE_UNGET)
            return false;
        return memPos >= memory + memLength;
    }
    if (!stream)
        return true;
    if (fileFlags & FILE_UNGET)
        return false;
    // A stream that failed (a directory opened as a file, a device error) delivers no more
    // bytes either; without this a reader testing only for the end would never stop.
    return feof(stream) != 0 || ferror(stream) != 0;
}

int32_t QFile::Read(void *buf, int32_t count)
{
    if (count <= 0 || !buf)
        return 0;
    char *out = (char *)buf;
    int32_t delivered = 0;
    if (fileFlags & FILE_UNGET) {
        fileFlags &= ~FILE_UNGET;
        *out++ = ungot;
        delivered = 1;
        if (--count == 0)
            return 1;
    }
    if (memory) {
        int32_t left = (int32_t)(memory + memLength - memPos);
        if (count > left)
            count = left;
        if (count > 0) {
            memcpy(out, memPos, (size_t)count);
            memPos += count;
            delivered += count;
        }
        return delivered;
    }
    if (stream)
        delivered += (int32_t)fread(out, 1, (size_t)count, stream);
    return delivered;
}

int32_t QFile::Read(QString &s)
{
    if (!IsOpen())
        return 0;
    unsigned char len[2];
    if (Read(len, 2) != 2)
        return 0;
    int16_t n = (int16_t)(uint16_t)(len[0] | (len[1] << 8));
    if (n <= 0) {
        // A negative length is damaged data: deliver the empty string and read nothing more.
        s = "";
        return 0;
    }
    if (!stringBuffer || stringCapacity < n + 1) {
        ReleaseStringBuffer();
        stringBuffer = (char *)QCalloc((size_t)n + 1);
        if (!stringBuffer) {
            QWarn("QFile:Read(s); out of memory");
            return 0;
        }
        stringCapacity = n + 1;
    }
    // A short read ends the text where the data ends, so no bytes of an earlier string show.
    int32_t got = Read(stringBuffer, n);
    stringBuffer[got] = 0;
    s = stringBuffer;
    return got;
}

int32_t QFile::ReadShortBE(int16_t &v)
{
    unsigned char b[2] = {0, 0};
    int32_t got = Read(b, 2);
    v = (int16_t)(uint16_t)((b[0] << 8) | b[1]);
    return got;
}

int32_t QFile::ReadIntBE(int32_t &v)
{
    unsigned char b[4] = {0, 0, 0, 0};
    int32_t got = Read(b, 4);
    v = (int32_t)(((uint32_t)b[0] << 24) | ((uint32_t)b[1] << 16) | ((uint32_t)b[2] << 8) | b[3]);
    return got;
}

bool QFile::Seek(int32_t offset, int origin)
{
    if (origin < 0 || origin > 2)
        return false;
    if (memory) {
        int64_t base = origin == 0 ? 0 : origin == 1 ? memLength : (int64_t)(memPos - memory);
        int64_t pos = base + offset;
        if (pos < 0)
            pos = 0;
        if (pos > memLength)
            pos = memLength;
        memPos = memory + pos;
        return true;
    }
    if (stream) {
        static const int whence[3] = {SEEK_SET, SEEK_END, SEEK_CUR};
        fseek(stream, offset, whence[origin]);
    }
    return true;
}

int32_t QFile::Tell() const
{
    if (memory)
        return (int32_t)(memPos - memory);
    if (stream) {
        long pos = ftell(stream);
        return pos < 0 ? 0 : pos > INT32_MAX ? INT32_MAX : (int32_t)pos;
    }
    return 0;
}

int32_t QFile::GetSize()
{
    if (memory)
        return memLength;
    if (!stream)
        return 0;
    int32_t here = Tell();
    Seek(0, 1);
    int32_t size = Tell();
    Seek(here, 0);
    return size;
}

int32_t QFile::Write(const void *data, int32_t count)
{
    if (!stream || memory || !data || count <= 0)
        return 0;
    return (int32_t)fwrite(data, 1, (size_t)count, stream);
}

bool QReadFile(const char *path, std::string &out)
{
    out.clear();
    FILE *f = path ? fopen(QTranslatePath(path), "rb") : nullptr;
    if (!f)
        return false;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        out.append(buf, n);
    int why = errno;
    bool ok = !ferror(f);
    fclose(f);
    errno = why;
    return ok;
}
