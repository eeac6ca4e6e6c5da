// Layer thumbnails: sized to fit the view's width, each showing its own layer's texture, cube
// maps unfolded into a cross of their six faces.
#include "thumbnails.h"

#include "app/editor.h"

#include "render/pipe.h"
#include "render/shader.h"
#include "render/texture.h"

#include "vireo/gl.h"

ThumbnailLayout::ThumbnailLayout(int count, int viewW)
{
    // The last thumbnail's right edge at full size is 180 x count pixels from the left.
    scale = 1.0f;
    if (count > 0 && viewW > 0 && 180.0f * count > viewW)
        scale = viewW / (180.0f * count);
}

namespace {

// A quad from (-h, h) to (h, -h), texture (0, 0) at the top left.
void Quad(float h)
{
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 0.0f);
    glVertex2f(-h, h);
    glTexCoord2f(0.0f, 1.0f);
    glVertex2f(-h, -h);
    glTexCoord2f(1.0f, 1.0f);
    glVertex2f(h, -h);
    glTexCoord2f(1.0f, 0.0f);
    glVertex2f(h, h);
    glEnd();
}

// The six faces of a cube map as a cross four cells wide and three high inside the square
// (-h, -h)..(h, h): the top face above and the bottom face below the front, with the side faces
// in a row (-x, +z, +x, -z).
void CubeCross(DTexture *cube, float h)
{
    struct Cell
    {
        int face, col, row;
    };
    static const Cell cells[6] = {{2, 1, 0}, {1, 0, 1}, {4, 1, 1}, {0, 2, 1}, {5, 3, 1}, {3, 1, 2}};
    const float cell = 2 * h / 4;
    const float top = cell * 1.5f; // three rows centred vertically
    glPushAttrib(GL_ENABLE_BIT | GL_TEXTURE_BIT);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glDisable(GL_TEXTURE_GEN_R);
    glEnable(GL_TEXTURE_CUBE_MAP);
    glBindTexture(GL_TEXTURE_CUBE_MAP, cube->GetTexID());
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glBegin(GL_QUADS);
    for (const Cell &c : cells) {
        const float x0 = -h + c.col * cell, y0 = top - c.row * cell;
        // Corners top left, bottom left, bottom right, top right.
        static const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
        for (const auto &k : corners) {
            double d[3];
            DCubeFaceDirection(c.face, k[0], k[1], d);
            glTexCoord3dv(d);
            glVertex2f(x0 + (k[0] + 1) * 0.5f * cell, y0 - (k[1] + 1) * 0.5f * cell);
        }
    }
    glEnd();
    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopAttrib();
}

// The mark of a layer whose picture could not be read (its texture is a red stand-in): a yellow
// triangle with a black "!" in the square's top right corner, seen on any picture.
void StubMark(float h)
{
    const float s = h * 0.5f, x0 = h - s - h * 0.06f, top = h - h * 0.06f, bottom = top - s * 0.9f;
    glDisable(GL_TEXTURE_2D);
    glColor3f(0.0f, 0.0f, 0.0f);
    glBegin(GL_TRIANGLES);
    glVertex2f(x0 - s * 0.08f, bottom - s * 0.06f);
    glVertex2f(x0 + s * 1.08f, bottom - s * 0.06f);
    glVertex2f(x0 + s * 0.5f, top + s * 0.08f);
    glColor3f(1.0f, 0.85f, 0.1f);
    glVertex2f(x0, bottom);
    glVertex2f(x0 + s, bottom);
    glVertex2f(x0 + s * 0.5f, top);
    glEnd();
    glColor3f(0.0f, 0.0f, 0.0f);
    const float cx = x0 + s * 0.5f, w = s * 0.06f;
    glRectf(cx - w, bottom + s * 0.33f, cx + w, top - s * 0.3f);
    glRectf(cx - w, bottom + s * 0.1f, cx + w, bottom + s * 0.22f);
    glColor3f(1.0f, 1.0f, 1.0f);
}

} // namespace

namespace {

// The 2D state the thumbnails are drawn in: pixels of a view viewW x viewH, origin at the bottom
// left, no depth test, lighting, blending or culling. Drawn outside the state cache: everything
// changed here is put back by EndThumbnails, so the cache stays true.
void BeginThumbnails(int viewW, int viewH)
{
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_TEXTURE_BIT | GL_CURRENT_BIT | GL_LIGHTING_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, viewW, 0, viewH, -1000, 1000);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glViewport(0, 0, viewW, viewH);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
}

void EndThumbnails()
{
    glPopAttrib();
}

// Test builds check that the thumbnails put back what they changed.
int CheckedUnits()
{
    return editor.pipe ? editor.pipe->GetTextureUnits() : 1;
}

// One layer's picture in a square of half side `half` centred at (cx, cy); a white frame
// around it when it is the edited layer.
void DrawThumbnail(DShader *shader, int layer, float cx, float cy, float half, bool edited)
{
    glPushMatrix();
    glTranslatef(cx, cy, 0.0f);
    glColor3f(1, 1, 1);
    if (edited) {
        glDisable(GL_TEXTURE_2D);
        Quad(half * 1.1f);
    }
    // Each thumbnail shows its own layer's picture; missing textures show white.
    DTexture *tex = shader->layer[layer].texture;
    if (tex && tex->GetTarget() == GL_TEXTURE_CUBE_MAP && tex->GetTexID()) {
        // The cross leaves corners empty: fill the square dark so the frame stays a frame.
        glDisable(GL_TEXTURE_2D);
        glColor3f(0.15f, 0.15f, 0.15f);
        Quad(half);
        glColor3f(1, 1, 1);
        CubeCross(tex, half);
    } else {
        if (tex && tex->GetTarget() == GL_TEXTURE_2D && tex->GetTexID()) {
            glEnable(GL_TEXTURE_2D);
            glBindTexture(GL_TEXTURE_2D, tex->GetTexID());
        } else
            glDisable(GL_TEXTURE_2D);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        Quad(half);
    }
    if (tex && tex->IsStub())
        StubMark(half);
    glPopMatrix();
}

} // namespace

void DrawThumbnails(DShader *shader, int editLayer, int viewW, int viewH)
{
    DKeptState kept("the thumbnails", CheckedUnits());
    BeginThumbnails(viewW, viewH);
    const int count = shader->layerCount < DSHADER_MAX_LAYERS ? shader->layerCount : DSHADER_MAX_LAYERS;
    const ThumbnailLayout layout(count, viewW);
    for (int i = 0; i < count; i++)
        DrawThumbnail(shader, i, layout.CentreX(i), layout.CentreY(), layout.Half(), i == editLayer);
    EndThumbnails();
}

void DrawThumbnailAt(DShader *shader, int layer, float cx, float cy, float half, int viewW, int viewH)
{
    if (!shader || layer < 0 || layer >= shader->layerCount || layer >= DSHADER_MAX_LAYERS)
        return;
    DKeptState kept("a thumbnail", CheckedUnits());
    BeginThumbnails(viewW, viewH);
    DrawThumbnail(shader, layer, cx, cy, half, false);
    EndThumbnails();
}

int ThumbnailAt(DShader *shader, int x, int y, int viewW, int viewH)
{
    if (!shader)
        return -1;
    const int count = shader->layerCount < DSHADER_MAX_LAYERS ? shader->layerCount : DSHADER_MAX_LAYERS;
    const ThumbnailLayout layout(count, viewW);
    const float fromBottom = (float)(viewH - y);
    for (int i = 0; i < count; i++) {
        const float cx = layout.CentreX(i), cy = layout.CentreY(), h = layout.Half();
        if (cx - h <= x && x <= cx + h && cy - h <= fromBottom && fromBottom <= cy + h)
            return i;
    }
    return -1;
}
