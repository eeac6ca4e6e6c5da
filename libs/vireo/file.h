// QFile: the library's file object over a buffered standard I/O stream, optionally preloaded
// into memory, or over bytes in memory that the caller owns. Reads bytes and blocks, pushes back one byte, seeks, writes, and reads
// length-prefixed strings and big-endian integers. Destroying it closes the file.
#ifndef VIREO_FILE_H
#define VIREO_FILE_H

#include "vireo/object.h"
#include "vireo/qstring.h"

#include <cstdint>
#include <cstdio>
#include <string>

// Open modes (the low byte of the flags) and the preload flag.
enum QFileMode
{
    READ = 1,         // "rb"
    WRITE = 2,        // "wb"
    READ_UPDATE = 3,  // "rb+"
    WRITE_UPDATE = 4, // "wb+"
    READ_TEXT = 5,    // "r"
    MEMORY = 0x100,   // read the whole file into memory at construction (READ, READ_TEXT only)
};

class QFile : public QObject
{
public:
    enum
    {
        READ = ::READ,
        WRITE = ::WRITE,
        READ_UPDATE = ::READ_UPDATE,
        WRITE_UPDATE = ::WRITE_UPDATE,
        READ_TEXT = ::READ_TEXT,
        MEMORY = ::MEMORY,
    };

    QFile(const char *name, int flags);
    // A read-only memory file over 'size' bytes the caller owns and keeps unchanged while the
    // file is in use (nothing is copied). 'name' is only for messages. Reads exactly as a
    // file preloaded with MEMORY, so a reader fed from memory behaves as it does on a file.
    QFile(const void *data, int32_t size, const char *name);
    ~QFile() override;
    const char *ClassName() const override { return "file"; }

    bool IsOpen() const { return memory != nullptr || stream != nullptr; }
    bool IsMemory() const { return memory != nullptr; }
    int32_t GetMode() const { return mode; }

    // The next byte; test IsEOF() first (0 from a memory file or a closed file at the end).
    char GetChar();
    // Pushes one byte back; it is the next byte GetChar or Read delivers. Holds one byte.
    void UnGetChar(char c);
    // True at the end of the data (for a stream: after a read ran into it, or failed).
    bool IsEOF() const;

    // Reads up to count bytes; returns the number delivered, a pushed-back byte included.
    int32_t Read(void *buf, int32_t count);
    // Reads a string stored as a signed 16-bit little-endian length and its characters.
    // Returns its length (0 for empty, not open, a negative length or no memory).
    int32_t Read(QString &s);
    // Reads 2 (4) bytes as a big-endian value; returns what Read returned.
    int32_t ReadShortBE(int16_t &v);
    int32_t ReadIntBE(int32_t &v);

    // Origin 0 from the start, 1 from the end, 2 from the current position; false for any
    // other origin.
    bool Seek(int32_t offset, int origin);
    int32_t Tell() const;
    int32_t GetSize();
    // Writes count bytes to a stream file; returns the number written (0 for memory files).
    int32_t Write(const void *data, int32_t count);

    // The standard I/O stream, or none (memory mode or not open).
    FILE *GetStream() const { return stream; }

private:
    enum
    {
        FILE_UNGET = 1,   // a pushed-back byte is pending
        FILE_OWNSMEM = 2, // the memory buffer is released with the file
    };

    FILE *stream;
    int32_t mode;
    char ungot;
    uint32_t fileFlags;
    const char *memory;
    int32_t memLength;
    const char *memPos;
};

// Reads the whole file (through QTranslatePath) into out, replacing what it held. False when it
// cannot be opened or read (a folder opens but does not read), with errno telling why.
bool QReadFile(const char *path, std::string &out);

#endif
