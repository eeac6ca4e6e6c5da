// Presenting the 3D view's frames, or averaging several into the accumulation buffer first
// when the settings ask for motion blur ("graphics.motionblur", the frames averaged).
#ifndef LACQUER_MOTIONBLUR_H
#define LACQUER_MOTIONBLUR_H

class QDraw;
class QInfo;

class MotionBlur
{
public:
    // Presents the frame just painted, or adds it to the average; true when a frame was
    // presented. The first call reads the settings.
    bool Present(QDraw *draw, QInfo *settings);

private:
    // -2 before the first frame, -1 off, else the frames accumulated so far.
    int counter = -2;
    int frames = 0;
};

#endif
