/*
 * Turns shader edits into checksummed records, keeps them in a file as they happen and reads them
 * back after a crash. Output and Input are the two ends of one byte layout, so a change in the
 * order of fields in JournalHeaderBytes or JournalStepBytes needs the same change in ReadJournal
 * or ReadStep. EditJournal owns the open file: Start writes the header record, which must come
 * first, and Append adds steps behind it. The reader trusts no length or count before checking it
 * against the bytes left.
 */
#include "journal.h"

#include <cerrno>
#include <cstring>

namespace {

const char MAGIC[8] = {'L', 'Q', 'J', 'O', 'U', 'R', 'N', '1'};
const char KIND_HEADER = 'H';
const char KIND_STEP = 'S';
// No record of a real journal comes near this; a larger length is damage.
const uint32_t MAX_RECORD = 64u << 20;

// A struct around the array, since a function can't return a bare array.
struct CrcTable
{
    uint32_t v[256];
};

constexpr CrcTable MakeCrcTable()
{
    CrcTable t{};
    for (uint32_t i = 0; i < 256; i++) {
        uint32_t c = i;
        // One round per bit of the byte, lowest first: shift right, and mix in the polynomial when
        // the bit that fell out was 1.
        for (int k = 0; k < 8; k++)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t.v[i] = c;
    }
    return t;
}

// The CRC-32 of zip and PNG, its table made by the compiler.
constexpr CrcTable CRC_TABLE = MakeCrcTable();

uint32_t Crc32(const char *data, size_t n)
{
    // Starting from all ones makes leading zero bytes count. An empty payload ends as 0, since the
    // final inversion undoes the first.
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; i++)
        c = CRC_TABLE.v[(c ^ (uint8_t)data[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// Little-endian writing of a payload.
struct Output
{
    std::string bytes;
    void Byte(char b) { bytes += b; }
    void U32(uint32_t v)
    {
        // Lowest byte first on any machine: 0x0102 is written as 02 01 00 00.
        for (int i = 0; i < 4; i++)
            bytes += (char)((v >> (8 * i)) & 0xFF);
    }
    void U64(uint64_t v)
    {
        for (int i = 0; i < 8; i++)
            bytes += (char)((v >> (8 * i)) & 0xFF);
    }
    void Str(const std::string &s)
    {
        // Length, then the raw bytes with no terminator, so the text may hold any byte.
        U32((uint32_t)s.size());
        bytes += s;
    }
};

// Reading a payload: every read past the end gives zeros and marks the input bad, so a short
// or damaged payload is noticed once, at the end, instead of at every read.
struct Input
{
    const char *p;
    size_t n;
    size_t at = 0;
    bool ok = true;

    Input(const char *data, size_t size) : p(data), n(size) {}
    bool Take(size_t k)
    {
        // `at` never passes n, so n - at can't wrap, whereas at + k could for a huge k. Once ok is
        // false it stays false.
        if (!ok || k > n - at) {
            ok = false;
            return false;
        }
        // The position moves first, so the readers find their bytes behind it, at `at` minus the
        // size taken.
        at += k;
        return true;
    }
    uint8_t Byte() { return Take(1) ? (uint8_t)p[at - 1] : 0; }
    uint32_t U32()
    {
        if (!Take(4))
            return 0;
        uint32_t v = 0;
        for (int i = 0; i < 4; i++)
            v |= (uint32_t)(uint8_t)p[at - 4 + i] << (8 * i);
        return v;
    }
    uint64_t U64()
    {
        if (!Take(8))
            return 0;
        uint64_t v = 0;
        for (int i = 0; i < 8; i++)
            v |= (uint64_t)(uint8_t)p[at - 8 + i] << (8 * i);
        return v;
    }
    std::string Str()
    {
        uint32_t len = U32();
        if (!Take(len))
            return std::string();
        return std::string(p + at - len, len);
    }
    // Needs every byte used as well as no failed read, so a payload with bytes left over is
    // refused too.
    bool AtEnd() const { return ok && at == n; }
};

// The group as the shader writer writes the state into an empty group: the same text the file
// would get, so reading it back gives every field the file can say.
bool StateText(const JournalShader &s, std::string &text, std::string &error)
{
    text = s.group + "\n{\n}\n";
    // Works on a copy: the empty group has no layers for the origins to refer to, so all become -1
    // here, while JournalStepBytes stores the real origins beside the text.
    DShaderState target = s.state;
    for (int l = 0; l < DSHADER_MAX_LAYERS; l++)
        target.origin[l] = -1;
    return DWriteShader(text, s.group.c_str(), target, error);
}

bool ReadStep(Input &in, JournalStep &step)
{
    step.time = (int64_t)in.U64();
    step.what = in.Str();
    uint32_t count = in.U32();
    // Each shader takes at least its two lengths and its layer count.
    if (!in.ok || count > (in.n - in.at) / 9)
        return false;
    for (uint32_t i = 0; i < count; i++) {
        JournalShader s;
        s.group = in.Str();
        std::string text = in.Str();
        int layers = in.Byte();
        if (!in.ok || s.group.empty() || layers > DSHADER_MAX_LAYERS)
            return false;
        // The stored count must match what the text parses to, or the origins that follow would
        // land on the wrong layers.
        if (!DReadShaderState(text, s.group.c_str(), s.state) || s.state.layerCount != layers)
            return false;
        for (int l = 0; l < layers; l++) {
            // -1 was stored as 0xFFFFFFFF and comes back as -1 through the cast.
            int32_t origin = (int32_t)in.U32();
            if (origin < -1 || origin >= DSHADER_MAX_LAYERS)
                return false;
            s.state.origin[l] = origin;
        }
        step.shaders.push_back(s);
    }
    return in.AtEnd();
}

} // namespace

std::string JournalRecord(const std::string &payload)
{
    Output o;
    o.U32((uint32_t)payload.size());
    // The checksum covers the payload alone; a damaged length shows up by exceeding the file or by
    // making the checksum fail.
    o.U32(Crc32(payload.data(), payload.size()));
    return o.bytes + payload;
}

uint64_t JournalHash(const std::string &text)
{
    uint64_t h = 1469598103934665603ull;
    for (char c : text) {
        h ^= (uint8_t)c;
        h *= 1099511628211ull;
    }
    return h;
}

std::string JournalFileName(const std::string &absolutePath)
{
    char name[40];
    // 8 + 16 + 4 characters and the terminator make 29 bytes, within the 40 of the buffer.
    snprintf(name, sizeof name, "journal-%016llx.lqj", (unsigned long long)JournalHash(absolutePath));
    return name;
}

std::string JournalHeaderBytes(const JournalHeader &header)
{
    Output o;
    o.Byte(KIND_HEADER);
    o.Str(header.document);
    o.U64(header.fileHash);
    o.U64((uint64_t)header.started);
    // The magic stands in front of the first record, outside its length and checksum.
    return std::string(MAGIC, sizeof MAGIC) + JournalRecord(o.bytes);
}

bool JournalStepBytes(const JournalStep &step, std::string &out, std::string &error)
{
    Output o;
    // A step without shaders and with an empty text has a payload of 1 + 8 + 4 + 4 = 17 bytes, 25
    // as a record.
    o.Byte(KIND_STEP);
    o.U64((uint64_t)step.time);
    o.Str(step.what);
    o.U32((uint32_t)step.shaders.size());
    for (const JournalShader &s : step.shaders) {
        std::string text;
        if (!StateText(s, text, error))
            return false;
        o.Str(s.group);
        o.Str(text);
        o.Byte((char)s.state.layerCount);
        for (int l = 0; l < s.state.layerCount; l++)
            o.U32((uint32_t)s.state.origin[l]);
    }
    // Set only when every shader could be written, so a failure leaves `out` as it was.
    out = JournalRecord(o.bytes);
    return true;
}

bool ReadJournal(const std::string &bytes, JournalContents &out)
{
    out = JournalContents();
    if (bytes.size() < sizeof MAGIC || memcmp(bytes.data(), MAGIC, sizeof MAGIC) != 0) {
        out.problem = "not an edit journal";
        return false;
    }
    size_t at = sizeof MAGIC;
    int records = 0;
    while (at < bytes.size()) {
        Input head(bytes.data() + at, bytes.size() - at);
        uint32_t len = head.U32();
        uint32_t crc = head.U32();
        const char *payload = bytes.data() + at + 8;
        // The order of the tests matters: head.ok proves that 8 bytes were there, without which
        // the last subtraction would wrap to a huge number.
        bool whole = head.ok && len <= MAX_RECORD && len <= bytes.size() - at - 8;
        if (!whole || Crc32(payload, len) != crc) {
            out.complete = false;
            break;
        }
        Input in(payload, len);
        char kind = (char)in.Byte();
        // The first record must be the header, and a bad one makes the whole journal unusable. A
        // bad later record only ends the reading and keeps the steps before it.
        if (records == 0) {
            out.header.document = in.Str();
            out.header.fileHash = in.U64();
            out.header.started = (int64_t)in.U64();
            if (kind != KIND_HEADER || !in.AtEnd()) {
                out.problem = "the journal's header cannot be read";
                return false;
            }
        } else {
            JournalStep step;
            if (kind != KIND_STEP || !ReadStep(in, step)) {
                out.complete = false;
                break;
            }
            out.steps.push_back(step);
        }
        at += 8 + len;
        records++;
    }
    // Reached with the magic alone, or when the first record is cut short or fails its checksum.
    if (records == 0) {
        out.problem = "the journal's header cannot be read";
        return false;
    }
    if (!out.complete)
        out.problem = "the journal is damaged after " + std::to_string(out.steps.size()) + " of its changes";
    return true;
}

EditJournal::~EditJournal()
{
    Close();
}

void EditJournal::Close()
{
    if (file)
        fclose(file);
    // Null marks the journal closed, which makes a second Close harmless and lets Write refuse.
    file = nullptr;
}

bool EditJournal::Write(const std::string &bytes, std::string &error)
{
    if (!file) {
        error = "no journal is open";
        return false;
    }
    // The flush belongs to the write: without it the bytes could still sit in this process's
    // buffer when it dies.
    if (fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || fflush(file) != 0) {
        // The text is made before Close because fclose may change errno. After a failure the
        // journal stays closed, so nothing is appended behind a partial record.
        error = "can't write the journal " + path + ": " + strerror(errno);
        Close();
        return false;
    }
    return true;
}

bool EditJournal::Start(const std::string &at, const JournalHeader &header, std::string &error)
{
    Close();
    path = at;
    // Binary mode, as text mode on Windows would widen line ends and break the stored lengths and
    // checksums.
    file = fopen(path.c_str(), "wb");
    if (!file) {
        error = "can't create the journal " + path + ": " + strerror(errno);
        return false;
    }
    return Write(JournalHeaderBytes(header), error);
}

bool EditJournal::Append(const JournalStep &step, std::string &error)
{
    std::string bytes;
    if (!JournalStepBytes(step, bytes, error))
        return false;
    return Write(bytes, error);
}

void EditJournal::Discard()
{
    // Closed before removing, since Windows does not normally delete a file that is still open.
    Close();
    if (!path.empty())
        remove(path.c_str());
}
