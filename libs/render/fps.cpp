// Millisecond stopwatch, moving average and frame-rate counter.
#include "render/fps.h"

#include "vireo/log.h"
#include "vireo/platform/platform.h"

#include <new>

// Turns frame times into a rate on top of a millisecond stopwatch. A tick reads the stopwatch or
// takes the caller's clock. The averaging method then puts the time since the previous tick into a
// ring of samples, while the window method counts frames since a moving base. GetFPS reads that
// state, and in the window method it also changes it once the window is full.
QTimer::QTimer()
{
    Reset();
}

void QTimer::Reset()
{
    lastStamp = plat::TimeMs();
    elapsed = 0;
    running = false;
}

void QTimer::Start()
{
    if (running)
        return;
    // The stamp is taken anew, so the time between Reset and Start is not counted.
    lastStamp = plat::TimeMs();
    running = true;
}

void QTimer::Update()
{
    if (!running)
        return;
    uint32_t now = plat::TimeMs();
    // Unsigned difference: correct across a wrap of the 32-bit clock.
    elapsed += (int)(now - lastStamp);
    lastStamp = now;
}

int QTimer::GetMilliSeconds()
{
    Update();
    return elapsed;
}

void QTimer::AdjustBase(int delta)
{
    elapsed += delta;
}

QAverager::QAverager(int count_)
    : sum(0), average(0), count(0), n(count_ > 0 ? count_ : 1), pos(0), samples(nullptr)
{
    invN = 1.0f / (float)n;
    samples = new (std::nothrow) float[n]();
    if (!samples)
        n = 0;
}

QAverager::~QAverager()
{
    delete[] samples;
}

float QAverager::AddSample(float value)
{
    if (!samples)
        return average;
    if (count >= n)
    {
        // Once the ring is full, pos is at the oldest sample. With n = 3 and samples 10, 20, 30,
        // adding 40 takes out the 10 and the sum goes from 60 to 90.
        sum -= samples[pos];
        samples[pos] = value;
        sum += value;
        if (++pos >= n)
            pos = 0;
        average = sum * invN;
    }
    else
    {
        samples[pos] = value;
        sum += value;
        count++;
        if (++pos >= n)
            pos = 0;
        average = sum / (float)count;
    }
    return average;
}

DFPS::DFPS(int method_) : timer(nullptr), averager(nullptr), frames(0), lastElapsed(0), method(method_), window(0)
{
    timer = new (std::nothrow) QTimer();
    if (!timer)
        QError("DFPS ctor: Can't create timer");
    else
        timer->Start();
    if (method == 0)
        window = 200;
    else if (method == 1)
        averager = new (std::nothrow) QAverager(20);
    else
        QWarn("DFPS: unknown method (%d)", method);
}

DFPS::~DFPS()
{
    delete averager;
    delete timer;
}

void DFPS::Tick()
{
    // The timer is moved back with the window as base moves on: their sum is the time itself.
    if (timer)
        Tick(timer->GetMilliSeconds() + base);
}

void DFPS::Tick(int nowMs)
{
    if (method == 1)
    {
        if (averager)
            averager->AddSample((float)(nowMs - lastElapsed));
        lastElapsed = nowMs;
    }
    else if (method == 0)
    {
        frames++;
        lastElapsed = nowMs - base;
    }
}

float DFPS::GetFPS()
{
    if (method == 1)
    {
        if (!averager)
            return 0;
        float avg = averager->GetAverage();
        return avg == 0 ? 0.0f : 1000.0f / avg;
    }
    if (method == 0)
    {
        if (lastElapsed == 0)
            return 0;
        // The rate is cut to hundredths: 13 frames in 200 ms give 6500, so 65.0. The 64-bit
        // product keeps large frame counts from overflowing.
        float rate = (float)(int)((int64_t)frames * 100000 / lastElapsed) * 0.01f;
        if (lastElapsed >= window)
        {
            // Half the time goes together with half the frames, so the rate carries on without a
            // jump.
            base += window / 2;
            if (timer)
                timer->AdjustBase(-window / 2);
            frames /= 2;
        }
        return rate;
    }
    return 0;
}
