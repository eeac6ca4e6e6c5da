// Surface picking by drawing: each render item in its own flat colour, read back at one pixel.
#include "picking.h"

#include "app/editor.h"
#include "viewcontrol.h"

#include "render/geode.h"
#include "render/pipe.h"
#include "render/shader.h"
#include "render/shaderrender.h"

#include "vireo/gl.h"
#include <initializer_list>

namespace {

// How many bits of each channel the back buffer keeps (at most 8), so that item numbers
// survive a colour buffer of fewer than 8 bits per channel.
struct ChannelBits
{
    int bits[3];
    ChannelBits()
    {
        const GLenum names[3] = {GL_RED_BITS, GL_GREEN_BITS, GL_BLUE_BITS};
        for (int c = 0; c < 3; c++) {
            GLint b = 0;
            glGetIntegerv(names[c], &b);
            bits[c] = b < 1 ? 1 : b > 8 ? 8 : b;
        }
    }
    int Capacity() const { return 1 << (bits[0] + bits[1] + bits[2]); }
    // The number spread over the top bits of the three channels.
    void Encode(int id, GLubyte rgb[3]) const
    {
        for (int c = 0; c < 3; c++) {
            int field = id & ((1 << bits[c]) - 1);
            id >>= bits[c];
            rgb[c] = (GLubyte)(field << (8 - bits[c]));
        }
    }
    int Decode(const GLubyte rgb[3]) const
    {
        int id = 0, shift = 0;
        for (int c = 0; c < 3; c++) {
            id |= (rgb[c] >> (8 - bits[c])) << shift;
            shift += bits[c];
        }
        return id;
    }
};

void DrawItemsFlat(const ChannelBits &channels)
{
    DShaderRender *queue = editor.queue;
    const int count = queue->GetItemCount();
    glEnableClientState(GL_VERTEX_ARRAY);
    for (int i = 0; i < count && i + 1 < channels.Capacity(); i++) {
        DRenderItem *item = queue->GetItem(i);
        DGeob *geob = item ? item->geob : nullptr;
        DShader *shader = item ? item->shader : nullptr;
        // Hidden geobs are not drawn, and a sky is background rather than part of the model.
        if (!geob || !shader || (geob->flags & DGF_HIDDEN) || (shader->flags & DSHADER_SKY) || !geob->vertices ||
            !geob->indices || geob->indexCount <= 0)
            continue;
        if (shader->flags & (DSHADER_CULL_BACK | DSHADER_CULL_FRONT)) {
            glEnable(GL_CULL_FACE);
            glCullFace((shader->flags & DSHADER_CULL_BACK) ? GL_BACK : GL_FRONT);
        } else
            glDisable(GL_CULL_FACE);
        GLubyte rgb[3];
        channels.Encode(i + 1, rgb);
        glColor3ubv(rgb);
        glVertexPointer(3, GL_FLOAT, 0, geob->vertices);
        glDrawElements(GL_TRIANGLES, geob->indexCount, GL_UNSIGNED_SHORT, geob->indices);
    }
}

} // namespace

DShader *PickSurface(int x, int y, int viewW, int viewH, const ViewControl &view)
{
    if (!editor.model || !editor.queue || viewW <= 0 || viewH <= 0)
        return nullptr;
    const int side = editor.camera.vw;
    const int column = x * 3 / viewW;
    const int left = column * viewW / 3;
    if (x < 0 || column > 2 || x >= left + side || y < 0 || y >= editor.camera.vh || y >= viewH)
        return nullptr;

    SelectViewContext();
    const ChannelBits channels;
    DCamera camera = editor.camera;
    camera.vx = left;
    camera.vy = viewH - camera.vh;

    // Everything changed here is put back; test builds check that it is.
    DKeptState kept("picking", editor.pipe ? editor.pipe->GetTextureUnits() : 1);
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();

    // Only the pixel under the pointer is cleared and drawn.
    const int px = x, py = viewH - 1 - y;
    glEnable(GL_SCISSOR_TEST);
    glScissor(px, py, 1, 1);
    glDrawBuffer(GL_BACK);
    glReadBuffer(GL_BACK);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    for (GLenum cap : {GL_LIGHTING, GL_FOG, GL_BLEND, GL_ALPHA_TEST, GL_DITHER, GL_TEXTURE_2D, GL_TEXTURE_GEN_S,
                       GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q, GL_STENCIL_TEST, GL_COLOR_LOGIC_OP})
        glDisable(cap);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glShadeModel(GL_FLAT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);

    camera.InstallState(nullptr);
    view.Apply(view.Angles());
    DrawItemsFlat(channels);

    GLubyte pixel[4] = {0, 0, 0, 0};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(px, py, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);

    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopClientAttrib();
    glPopAttrib();

    const int id = channels.Decode(pixel);
    DRenderItem *item = id > 0 ? editor.queue->GetItem(id - 1) : nullptr;
    return item ? item->shader : nullptr;
}
