/*
 * Averages several painted frames in the accumulation buffer before showing them, or swaps each
 * frame directly when blur is off. State lives in `counter`: -2 setting unread, -1 off, otherwise
 * the frames summed so far.
 */
#include "motionblur.h"

#include "vireo/info.h"
#include "vireo/log.h"
#include "vireo/xwindow.h"

#include "vireo/gl.h"

bool MotionBlur::Present(QDraw *draw, QInfo *settings)
{
    if (counter == -2) {
        frames = settings ? settings->GetInt("graphics.motionblur", 0) : 0;
        counter = frames < 2 ? -1 : 0;
        if (counter == 0) {
            GLint accumBits = 0;
            glGetIntegerv(GL_ACCUM_RED_BITS, &accumBits);
            if (accumBits <= 0) {
                QWarn("Motion blur needs an accumulation buffer; the view has none");
                counter = -1;
            }
        }
        // The frame just painted is shown (or is the first of a blur) like every later one.
    }
    if (counter == -1) {
        if (draw)
            draw->Swap();
        return true;
    }
    if (counter == 0) {
        glAccum(GL_LOAD, 1.0f / frames);
        counter = 1;
        return false;
    }
    // With frames at 4, four calls each add a quarter and return false; the fifth writes the sum
    // back, swaps and returns true.
    if (counter < frames) {
        glAccum(GL_ACCUM, 1.0f / frames);
        counter++;
        return false;
    }
    glAccum(GL_RETURN, 1.0f);
    if (draw)
        draw->Swap();
    counter = 0;
    return true;
}
