// Running another program on Windows: CreateProcess with one pipe for its standard output and
// error, read while waiting so that a talkative program never blocks on a full pipe.
#include "vireo/platform/win32/win32_internal.h"

#include <string>
#include <vector>

namespace plat {

namespace {

// Limit on the output kept, 1048576 bytes. Output beyond it is still read, so that the program can
// go on writing, but is dropped.
const size_t kKeptOutput = 1 << 20;

std::wstring Wide(const std::string &s)
{
    // Length -1 makes the count include the terminator: "ab" gives 3 and is cut back to 2 below,
    // and an empty string gives 1, so 0 means failure.
    int n = MultiByteToWideChar(CP_UTF8, 0, s.c_str(), -1, nullptr, 0);
    if (n <= 0)
        return std::wstring();
    std::wstring w((size_t)n, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.c_str(), -1, &w[0], n);
    w.resize((size_t)n - 1);
    return w;
}

// One argument quoted so that the program's own command-line parser reads it back unchanged:
// backslashes are literal except before a quote.
void AppendQuoted(std::wstring &line, const std::wstring &arg)
{
    if (!line.empty())
        line += L' ';
    // An empty argument needs quotes too, or it would vanish from the line.
    if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) {
        line += arg;
        return;
    }
    line += L'"';
    size_t slashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            slashes++;
            continue;
        }
        // Backslashes are held back until the next character decides: one before a quote becomes
        // three (a doubled one and the quote's escape), while before other characters the count
        // stays.
        line.append(c == L'"' ? slashes * 2 + 1 : slashes, L'\\');
        slashes = 0;
        line += c;
    }
    // The closing quote comes next, so trailing backslashes are doubled to keep them from escaping
    // it.
    line.append(slashes * 2, L'\\');
    line += L'"';
}

} // namespace

// Sets status only when the program ended by itself; otherwise failure says why. After a timeout,
// output still holds what was read until then.
ProgramResult RunProgram(const std::vector<std::string> &argv, uint32_t timeoutMs)
{
    ProgramResult r;
    if (argv.empty() || argv[0].empty()) {
        r.failure = "no program to run";
        return r;
    }
    SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &sa, 0)) {
        r.failure = "can't make a pipe";
        return r;
    }
    // The child must not inherit the read end, or the pipe would still have a reader after this
    // side closes its own.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    HANDLE nul = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, OPEN_EXISTING, 0, nullptr);

    std::wstring line;
    for (const std::string &a : argv)
        AppendQuoted(line, Wide(a));
    // CreateProcessW may change the command line in place, so it gets a writable, terminated copy.
    std::vector<wchar_t> lineBuf(line.begin(), line.end());
    lineBuf.push_back(L'\0');
    STARTUPINFOW si;
    ZeroMemory(&si, sizeof si);
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = nul;
    si.hStdOutput = writeEnd;
    si.hStdError = writeEnd;
    PROCESS_INFORMATION pi;
    ZeroMemory(&pi, sizeof pi);
    std::wstring program = Wide(argv[0]);
    BOOL started = CreateProcessW(program.c_str(), lineBuf.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                                  nullptr, nullptr, &si, &pi);
    // Taken before the CloseHandle calls, which could overwrite it.
    DWORD startError = GetLastError();
    // While this copy of the write end is open, the pipe never counts as closed and the peek below
    // could not end the loop.
    CloseHandle(writeEnd);
    if (nul != INVALID_HANDLE_VALUE)
        CloseHandle(nul);
    if (!started) {
        CloseHandle(readEnd);
        r.failure = "can't start " + argv[0] + " (error " + std::to_string((unsigned long)startError) + ")";
        return r;
    }
    CloseHandle(pi.hThread);

    const DWORD start = GetTickCount();
    bool timedOut = false;
    for (;;) {
        DWORD avail = 0;
        if (!PeekNamedPipe(readEnd, nullptr, 0, nullptr, &avail, nullptr))
            break; // the program closed its end
        if (avail > 0) {
            char buf[4096];
            DWORD n = 0;
            // Asks for no more than is waiting, so the read does not block.
            if (!ReadFile(readEnd, buf, avail < sizeof buf ? avail : (DWORD)sizeof buf, &n, nullptr) || n == 0)
                break;
            if (r.output.size() < kKeptOutput)
                r.output.append(buf, n < kKeptOutput - r.output.size() ? n : kKeptOutput - r.output.size());
            continue;
        }
        // The unsigned difference stays right when the tick count wraps. A timeout of 0 means no
        // limit.
        if (timeoutMs && GetTickCount() - start >= timeoutMs) {
            timedOut = true;
            break;
        }
        // Nothing to read yet: the program may have ended with the pipe still open in a child.
        if (WaitForSingleObject(pi.hProcess, 10) == WAIT_OBJECT_0) {
            // Output may have arrived between the first peek and the program's end, so the loop
            // goes on until the pipe is empty.
            DWORD left = 0;
            if (!PeekNamedPipe(readEnd, nullptr, 0, nullptr, &left, nullptr) || left == 0)
                break;
        }
    }
    CloseHandle(readEnd);
    if (timedOut)
        TerminateProcess(pi.hProcess, 1);
    // Termination is only started by the call above; the exit code is final once this wait
    // returns.
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hProcess);
    if (timedOut)
        r.failure = argv[0] + " did not end within " + std::to_string(timeoutMs / 1000) + " s and was stopped";
    else
        r.status = (int)code;
    return r;
}

} // namespace plat
