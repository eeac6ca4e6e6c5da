// The edit journal: crash safety for the shader document. Every step of the document (an edit,
// an undo, a redo, a reload) appends the states it left behind to a small file beside the user's
// settings, flushed at once, so that after a crash the next start can give back the edits made
// since the last save. A clean save, a discard or a normal exit removes the file.
//
// The file is a header record followed by one record per step. Each record is its payload's
// length (4 bytes, little-endian), the payload's CRC-32 (4 bytes) and the payload, so a file cut
// short or damaged anywhere reads up to the last whole record before the damage. A step holds
// only the shaders it changed, each as the text of its group written by the shader writer (plus
// the file layer each of its layers came from), never the whole shader file.
#ifndef LACQUER_JOURNAL_H
#define LACQUER_JOURNAL_H

#include "render/shaderwriter.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// What a journal is about: the shader file (absolute path), a hash of its text as last read or
// saved (so a file changed on disk since can be told apart) and when journaling started.
struct JournalHeader
{
    std::string document;
    uint64_t fileHash = 0;
    int64_t started = 0; // seconds since 1970
};

// One shader as a step left it. The state's origins name the file layer each layer came from
// (-1: a layer the file does not hold), as the shader writer takes them.
struct JournalShader
{
    std::string group;
    DShaderState state;
};

struct JournalStep
{
    int64_t time = 0; // seconds since 1970
    std::string what;
    std::vector<JournalShader> shaders;
};

// A journal as read back.
struct JournalContents
{
    JournalHeader header;
    std::vector<JournalStep> steps;
    // False when the file ends in a damaged or partial record; `problem` then says where. The
    // steps before it are kept.
    bool complete = true;
    std::string problem;
};

// Reads a journal's bytes. False (problem says why) when they are no journal at all: empty,
// another kind of file, or a header that cannot be read; otherwise true, with every whole step
// before any damage.
bool ReadJournal(const std::string &bytes, JournalContents &out);

// The bytes of a journal's header and of one step, as the journal file holds them.
std::string JournalHeaderBytes(const JournalHeader &header);
// False (error says why) when a shader's state cannot be written as text.
bool JournalStepBytes(const JournalStep &step, std::string &out, std::string &error);

// One record around a payload: its length, its checksum and the payload (for tests and fuzzing,
// which build journals of their own payloads).
std::string JournalRecord(const std::string &payload);

// The 64-bit FNV-1a hash of a text, for JournalHeader::fileHash.
uint64_t JournalHash(const std::string &text);
// The journal's file name for a shader file's absolute path: "journal-<16 hex digits>.lqj",
// the same path giving the same name.
std::string JournalFileName(const std::string &absolutePath);

// A journal being written.
class EditJournal
{
public:
    EditJournal() = default;
    EditJournal(const EditJournal &) = delete;
    EditJournal &operator=(const EditJournal &) = delete;
    ~EditJournal(); // closes the file and keeps it (a crash keeps it too)

    // Starts a new journal at path (replacing any file there) with the header. False (error
    // says why) when it cannot be written; the journal is then closed.
    bool Start(const std::string &path, const JournalHeader &header, std::string &error);
    // Appends one step and flushes it to the system, so a killed process keeps it. False (error
    // says why) when it cannot be written.
    bool Append(const JournalStep &step, std::string &error);
    // The same for a step's bytes as JournalStepBytes made them.
    bool AppendBytes(const std::string &stepBytes, std::string &error) { return Write(stepBytes, error); }
    // Closes the file and removes it: the document was saved or its edits dropped.
    void Discard();
    bool IsOpen() const { return file != nullptr; }
    const std::string &GetPath() const { return path; }

private:
    bool Write(const std::string &bytes, std::string &error);
    void Close();

    FILE *file = nullptr;
    std::string path;
};

#endif
