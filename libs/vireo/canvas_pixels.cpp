// Canvas pixel transfers (draw, read and copy) and the blit queue. Source and target bitmaps are
// 32-bit RGBA with rows bottom-up; areas are cut to the bitmap so no transfer reads or writes
// outside its pixels.
#include "vireo/canvas.h"

#include "vireo/gl.h"

#include "vireo/log.h"
#include "vireo/qmem.h"
#include "vireo/xwindow.h"

namespace {

bool Usable(QBitMap *bm)
{
    return bm && bm->GetBuffer() && bm->GetDepth() == 32 && bm->GetWidth() > 0 &&
           bm->GetHeight() > 0;
}

// Places the raster position at (x, y) in window coordinates; a zero-size bitmap moves it there
// from (0, 0) where a coordinate is negative, which glRasterPos would reject.
void RasterPos(int x, int y)
{
    if (x >= 0 && y >= 0) {
        glRasterPos2i(x, y);
        return;
    }
    glRasterPos2i(0, 0);
    glBitmap(0, 0, 0.0f, 0.0f, (float)x, (float)y, nullptr);
}

void SetUnpack(int rowLength, int skipRows, int skipPixels)
{
    glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, skipRows);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, skipPixels);
}

void SetPack(int rowLength, int skipRows, int skipPixels)
{
    glPixelStorei(GL_PACK_ROW_LENGTH, rowLength);
    glPixelStorei(GL_PACK_SKIP_ROWS, skipRows);
    glPixelStorei(GL_PACK_SKIP_PIXELS, skipPixels);
}

// Cuts a w x h block at (bx, by) (top-left bitmap coordinates) to the bitmap, moving the
// canvas position (cx, cy) along with the block's top-left corner.
bool ClipToBitmap(QBitMap *bm, int &bx, int &by, int &w, int &h, int &cx, int &cy)
{
    if (bx < 0) {
        w += bx;
        cx -= bx;
        bx = 0;
    }
    if (by < 0) {
        h += by;
        cy -= by;
        by = 0;
    }
    if (w > bm->GetWidth() - bx)
        w = bm->GetWidth() - bx;
    if (h > bm->GetHeight() - by)
        h = bm->GetHeight() - by;
    return w > 0 && h > 0;
}

} // namespace

void QCanvas::Blit(QBitMap *bm, int x, int y, int width, int height, int srcX, int srcY)
{
    Select();
    ApplyBlend();
    DrawPixels(bm, x, y, width, height, srcX, srcY);
}

void QCanvas::DrawPixels(QBitMap *bm, int x, int y, int w, int h, int srcX, int srcY)
{
    End3D();
    if (!Usable(bm))
        return;
    if (w == -1)
        w = bm->GetWidth();
    if (h == -1)
        h = bm->GetHeight();
    if (srcX == -1)
        srcX = 0;
    if (srcY == -1)
        srcY = 0;
    x += originX;
    y += originY;
    if (!ClipToBitmap(bm, srcX, srcY, w, h, x, y))
        return;
    const int b = DrawableHeight() - y - h;
    const int skipRows = bm->GetHeight() - h - srcY;

    if (flags & QCF_QUEUEBLITS) {
        if (!blitQueue)
            blitQueue = new QBlitQueue(this);
        blitQueue->Push(bm, srcX, skipRows, w, h, x, b, blendMode != 0);
        return;
    }
    Select();
    SetUnpack(bm->GetWidth(), skipRows, srcX);
    RasterPos(x, b);
    glDrawPixels(w, h, GL_RGBA, GL_UNSIGNED_BYTE, bm->GetBuffer());
    // Texture uploads elsewhere expect tightly packed rows.
    SetUnpack(0, 0, 0);
}

void QCanvas::ReadPixels(QBitMap *bm, int x, int y, int w, int h, int dstX, int dstY)
{
    End3D();
    if (!Usable(bm))
        return;
    x += originX;
    dstX += originX;
    y += originY;
    dstY += originY;
    if (w == -1)
        w = bm->GetWidth();
    if (h == -1)
        h = bm->GetHeight();
    if (!ClipToBitmap(bm, dstX, dstY, w, h, x, y))
        return;
    const int b = DrawableHeight() - y - h;
    const int skipRows = bm->GetHeight() - h - dstY;

    Select();
    SetPack(bm->GetWidth(), skipRows, dstX);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    if (w == bm->GetWidth()) {
        glReadPixels(x, b, w, h, GL_RGBA, GL_UNSIGNED_BYTE, bm->GetBuffer());
    } else {
        for (int i = 0; i < h; i++) {
            glPixelStorei(GL_PACK_SKIP_ROWS, skipRows + i);
            glReadPixels(x, b + i, w, 1, GL_RGBA, GL_UNSIGNED_BYTE, bm->GetBuffer());
        }
    }
    SetPack(0, 0, 0);
}

void QCanvas::CopyPixels(int srcX, int srcY, int w, int h, int dstX, int dstY)
{
    End3D();
    Select();
    srcX += originX;
    srcY += originY;
    dstX += originX;
    dstY += originY;
    const int H = DrawableHeight();
    glRasterPos2i(0, 0);
    glBitmap(0, 0, 0.0f, 0.0f, (float)dstX, (float)(H - h - dstY), nullptr);
    const int dw = drawable ? drawable->GetWidth() : 0;
    const int rowLength = w == dw ? 0 : dw;
    SetUnpack(rowLength, 0, 0);
    SetPack(rowLength, 0, 0);
    glDisable(GL_DITHER);
    glDisable(GL_BLEND);
    glCopyPixels(srcX, H - srcY - h, w, h, GL_COLOR);
    glEnable(GL_DITHER);
    SetUnpack(0, 0, 0);
    SetPack(0, 0, 0);
}

void QCanvas::FlushBlits()
{
    Select();
    if (blitQueue)
        blitQueue->Flush();
}

// ---- QBlitQueue ----

QBlitQueue::QBlitQueue(QCanvas *cv)
    : canvas(cv), entries((QBlitEntry *)QCalloc(sizeof(QBlitEntry) * QBLITQUEUE_CAPACITY)),
      capacity(entries ? QBLITQUEUE_CAPACITY : 0), count(0)
{
}

QBlitQueue::~QBlitQueue()
{
    QFree(entries);
}

void QBlitQueue::Push(QBitMap *bm, int skipPixels, int skipRows, int width, int height, int x,
                      int y, bool blend)
{
    if (!entries)
        return;
    if (count >= capacity) {
        QWarn("QBlitQueue: overflow; executing current list");
        Flush();
        // Without a canvas nothing could draw them: start over rather than overrun the array.
        count = 0;
    }
    QBlitEntry &e = entries[count++];
    e.bitmap = bm;
    e.skipPixels = skipPixels;
    e.skipRows = skipRows;
    e.width = width;
    e.height = height;
    e.x = x;
    e.y = y;
    e.flags = blend ? 1 : 0;
}

const QBlitEntry *QBlitQueue::Get(int index) const
{
    if (index < 0 || index >= count)
        return nullptr;
    return &entries[index];
}

void QBlitQueue::Flush()
{
    if (!canvas)
        return;
    canvas->Select();
    if (count == 0)
        return;
    QGLContext *ctx = canvas->GetGLContext();
    if (ctx) {
        ctx->Disable(GL_BLEND);
        ctx->BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        glDisable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    bool blending = false;
    for (int i = 0; i < count; i++) {
        const QBlitEntry &e = entries[i];
        // A bitmap emptied or shrunk since it was queued is skipped.
        if (!Usable(e.bitmap) || e.skipPixels + e.width > e.bitmap->GetWidth() ||
            e.skipRows + e.height > e.bitmap->GetHeight())
            continue;
        SetUnpack(e.bitmap->GetWidth(), e.skipRows, e.skipPixels);
        RasterPos(e.x, e.y);
        const bool blend = (e.flags & 1) != 0;
        if (blend && !blending)
            glEnable(GL_BLEND);
        else if (!blend && blending)
            glDisable(GL_BLEND);
        blending = blend;
        glDrawPixels(e.width, e.height, GL_RGBA, GL_UNSIGNED_BYTE, e.bitmap->GetBuffer());
    }
    SetUnpack(0, 0, 0);
    count = 0;
}
