// Fuzz target: reading an edit journal left by a crashed editor. The input is used twice: as a
// journal file as it stands (damage anywhere must end the read cleanly), and cut into payloads
// (each a 2-byte length and its bytes) that get their checksums, so the fuzzer reaches the
// reading of the steps behind the checksums. Whatever reads back must write and read back the
// same.
#include "core/journal.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void ReadAndRewrite(const std::string &bytes)
{
    JournalContents c;
    if (!ReadJournal(bytes, c))
        return;
    std::string again = JournalHeaderBytes(c.header), step, error;
    for (const JournalStep &s : c.steps) {
        if (!JournalStepBytes(s, step, error))
            abort(); // a step that was read can be written
        again += step;
    }
    JournalContents d;
    if (!ReadJournal(again, d) || !d.complete || d.steps.size() != c.steps.size() ||
        d.header.document != c.header.document || d.header.fileHash != c.header.fileHash)
        abort();
    for (size_t i = 0; i < c.steps.size(); i++) {
        if (d.steps[i].what != c.steps[i].what || d.steps[i].shaders.size() != c.steps[i].shaders.size())
            abort();
        for (size_t k = 0; k < c.steps[i].shaders.size(); k++)
            if (!d.steps[i].shaders[k].state.SameAs(c.steps[i].shaders[k].state))
                abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string raw((const char *)data, size);
    ReadAndRewrite(raw);
    std::string built = "LQJOURN1";
    for (size_t at = 0; at + 2 <= size;) {
        size_t len = data[at] | (size_t)data[at + 1] << 8;
        at += 2;
        len = len < size - at ? len : size - at;
        built += JournalRecord(raw.substr(at, len));
        at += len;
    }
    ReadAndRewrite(built);
    return 0;
}
