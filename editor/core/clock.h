// The editor's one clock. Frame timing, the view's turning, the status line's recent messages
// and the live reload's waits all read the same object, handed to them, so that their times
// agree and a test can tell one reading from another.
#ifndef LACQUER_CLOCK_H
#define LACQUER_CLOCK_H

#include <chrono>

class EditorClock
{
public:
    EditorClock() : start(std::chrono::steady_clock::now()) {}

    // Milliseconds since the clock was made; never goes back.
    long long NowMs() const
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    }

private:
    std::chrono::steady_clock::time_point start;
};

#endif
