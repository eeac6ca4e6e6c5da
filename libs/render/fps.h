// Frame-rate measurement: QTimer (a millisecond stopwatch), QAverager (a moving average over a
// fixed number of samples) and DFPS (frames per second from either).
#ifndef RENDER_FPS_H
#define RENDER_FPS_H

#include "vireo/object.h"

#include <cstdint>

class QTimer
{
public:
    QTimer();
    // Elapsed 0, not running, time stamp now.
    void Reset();
    void Start();
    // Adds the time since the last stamp while running.
    void Update();
    int GetMilliSeconds();
    void AdjustBase(int delta);
    bool IsRunning() const { return running; }

private:
    int elapsed;
    uint32_t lastStamp;
    bool running;
};

class QAverager : public QObject
{
public:
    explicit QAverager(int n);
    ~QAverager() override;

    // Adds a sample and returns the average of the last n samples (of all seen while fewer).
    float AddSample(float value);
    float GetAverage() const { return average; }
    int GetCount() const { return count; }

private:
    float sum;
    float average;
    int count;
    int n;
    int pos;
    float invN;
    float *samples;
};

class DFPS
{
public:
    // Method 0: frames counted over a sliding 200 ms window; 1: average of the last 20 frame
    // times.
    explicit DFPS(int method = 1);
    ~DFPS();

    // Once per frame, before GetFPS: at the time of the counter's own timer, or of the caller's
    // clock in milliseconds (the same clock at every call).
    void Tick();
    void Tick(int nowMs);
    float GetFPS();

    QTimer *GetTimer() const { return timer; }

private:
    QTimer *timer;
    QAverager *averager;
    int frames;
    int lastElapsed; // milliseconds since base
    int base = 0;    // the window method's start, moved on by half a window as it fills
    int method;
    int window;

    DFPS(const DFPS &) = delete;
    DFPS &operator=(const DFPS &) = delete;
};

#endif
