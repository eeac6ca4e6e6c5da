// The canvas drawn into a real window's back buffer and read back pixel by pixel.
#include "drawing_window.h"

#include "vireo/bitmap.h"
#include "vireo/canvas.h"
#include "vireo/font.h"

#include "vireo/gl.h"
#include <cstdlib>
#include <cstring>
#include <string>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

// Checks what the 2D canvas puts into the window. A test draws, takes the pixels with Grab and
// probes them with At, LitBox, CountLit or Near, whose coordinates count from the top left. Black
// counts as unlit, so the window is cleared between steps that measure lit pixels. Each test gets
// a new canvas on the base fixture's window and context, but origin, colour, font and blend mode
// carry over from step to step inside a test. Warnings are matched on stderr, where each
// CaptureStderr needs its GetCapturedStderr before the next capture starts.
class Canvas : public DrawingWindowTest
{
protected:
    void SetUp() override
    {
        // The base set-up goes first because the canvas is built from its win and ctx.
        DrawingWindowTest::SetUp();
        cv = new QCanvas(win);
        cv->SetGLContext(ctx);
        cv->SetDrawBuffer(1);
    }
    void TearDown() override { delete cv; }

    // The lit pixels' bounding box (x, y, width, height); width 0 when nothing is lit.
    static QRect LitBox(const std::vector<uint8_t> &px)
    {
        // The limits start inverted, so the first lit pixel sets all four; x1 still at -1
        // afterwards means no pixel was lit.
        int x0 = W, y0 = H, x1 = -1, y1 = -1;
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++)
                if (At(px, x, y))
                {
                    x0 = std::min(x0, x);
                    y0 = std::min(y0, y);
                    x1 = std::max(x1, x);
                    y1 = std::max(y1, y);
                }
        return x1 < 0 ? QRect() : QRect(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
    }

    // Whether each channel of a pixel is within tol of the wanted 0xRRGGBB.
    static bool Near(uint32_t got, uint32_t want, int tol)
    {
        // The shifts 0, 8 and 16 pick blue, green and red. The bytes are compared as signed ints,
        // since an unsigned difference would wrap below zero.
        for (int sh = 0; sh <= 16; sh += 8)
            if (std::abs((int)((got >> sh) & 255) - (int)((want >> sh) & 255)) > tol)
                return false;
        return true;
    }

    static int CountLit(const std::vector<uint8_t> &px)
    {
        int n = 0;
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++)
                n += At(px, x, y) != 0;
        return n;
    }

    // A 32-bit picture whose pixel (x, y from the top) is (x * 8, y * 8, 200, 255).
    static QBitMap *Picture(int w, int h)
    {
        // The rows are stored bottom first, hence h - 1 - y below. The constant 200 keeps even
        // pixel (0, 0) lit for LitBox and CountLit, and x * 8 and y * 8 fit a byte up to 31, so
        // pictures must stay within 32 x 32.
        QBitMap *bm = new QBitMap(32, w, h, 0);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
            {
                uint8_t *p = bm->PixelAddress(x, h - 1 - y);
                p[0] = (uint8_t)(x * 8);
                p[1] = (uint8_t)(y * 8);
                p[2] = 200;
                p[3] = 255;
            }
        return bm;
    }
    // The same formula packed as 0xRRGGBB for comparison with At: PictureAt(5, 6) is 40, 48, 200.
    // It has to change together with Picture.
    static uint32_t PictureAt(int x, int y) { return ((uint32_t)(x * 8) << 16) | ((y * 8) << 8) | 200; }

    // Null until SetUp has made the canvas; TearDown also runs after a failed SetUp, and deleting
    // null does nothing.
    QCanvas *cv = nullptr;
};

} // namespace

TEST_F(Canvas, FillRectCoversExactlyItsPixels)
{
    struct
    {
        int ox, oy, x, y, w, h;
        // In window coordinates, with the origin added and the part outside the window cut off:
        // origin (5, 7) plus (10, 20) gives (15, 27).
        QRect want;
    } cases[] = {
        {0, 0, 0, 0, W, H, QRect(0, 0, W, H)},
        {0, 0, 10, 20, 30, 40, QRect(10, 20, 30, 40)},
        {5, 7, 10, 20, 1, 1, QRect(15, 27, 1, 1)},
        {0, 0, W - 3, 4, 10, 2, QRect(W - 3, 4, 3, 2)}, // past the right edge
        {0, 0, 2, H - 10, 4, 30, QRect(2, H - 10, 4, 10)}, // past the bottom edge
    };
    for (auto &c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h);
        glClear(GL_COLOR_BUFFER_BIT);
        cv->SetOrigin(c.ox, c.oy);
        cv->SetColor(PX_WHITE);
        cv->FillRect(c.x, c.y, c.w, c.h);
        std::vector<uint8_t> px = Grab();
        QRect box = LitBox(px);
        EXPECT_EQ(box.x, c.want.x);
        EXPECT_EQ(box.y, c.want.y);
        EXPECT_EQ(box.width, c.want.width);
        EXPECT_EQ(box.height, c.want.height);
        // The box alone would also match a rectangle with holes; a lit count equal to its area
        // shows that it is filled.
        EXPECT_EQ(CountLit(px), c.want.width * c.want.height);
    }

    glClear(GL_COLOR_BUFFER_BIT);
    cv->SetOrigin(0, 0);
    // Zero and negative sizes draw nothing. The colour is still white from the loop, so a stray
    // pixel would be counted.
    cv->FillRect(10, 10, 0, 5);
    cv->FillRect(10, 10, 5, -1);
    EXPECT_EQ(CountLit(Grab()), 0);
}

TEST_F(Canvas, CornerColoursAndTheCutAtTheBottomEdge)
{
    QColor red(255, 0, 0), green(0, 255, 0), blue(0, 0, 255), white(255, 255, 255);
    // The colours run clockwise from the top left. The odd width puts the centre of pixel 50
    // exactly half-way, 50.5 / 101, so red and green come out at about 127.5 each.
    cv->FillRect(QRect(0, 0, 101, 51), &red, &green, &blue, &white);
    std::vector<uint8_t> px = Grab();
    // Colours are taken at pixel centres, half a pixel in from the corners.
    EXPECT_TRUE(Near(At(px, 0, 0), 0xFF0000u, 8));
    EXPECT_TRUE(Near(At(px, 100, 0), 0x00FF00u, 8));
    EXPECT_TRUE(Near(At(px, 100, 50), 0x0000FFu, 8));
    EXPECT_TRUE(Near(At(px, 0, 50), 0xFFFFFFu, 8));
    // Half-way along the top edge: red and green mix evenly.
    uint32_t mid = At(px, 50, 0);
    EXPECT_NEAR((int)(mid >> 16), 128, 4);
    EXPECT_NEAR((int)((mid >> 8) & 255), 128, 4);

    // A rectangle reaching 20 rows below the window: the gradient spans the visible rows only.
    glClear(GL_COLOR_BUFFER_BIT);
    // Of the 40 rows 20 are visible. Row H - 1 is then 19.5 / 20 of the way and nearly blue; a
    // gradient over all 40 rows would be about half-way there and fail the check. Row H - 10 lies
    // at 10.5 / 20, close to an even mix.
    cv->FillRect(QRect(0, H - 20, 10, 40), &red, &red, &blue, &blue);
    px = Grab();
    EXPECT_TRUE(Near(At(px, 0, H - 20), 0xFF0000u, 16));
    EXPECT_TRUE(Near(At(px, 0, H - 1), 0x0000FFu, 16));
    EXPECT_TRUE(Near(At(px, 0, H - 10), 0x800080u, 16));
    EXPECT_EQ(At(px, 0, H - 21), 0u);
}

TEST_F(Canvas, OutlineAndOutlineDownPixels)
{
    for (bool down : {false, true})
    {
        SCOPED_TRACE(down ? "down" : "up");
        glClear(GL_COLOR_BUFFER_BIT);
        if (down)
            cv->OutlineDown(10, 10, 40, 30);
        else
            cv->Outline(10, 10, 40, 30);
        std::vector<uint8_t> px = Grab();
        // The inner highlight is the one shade that differs between the two calls; the other
        // probes are shared.
        const uint32_t light = down ? 0x7C7C7Cu : 0xFCFCFCu;
        struct
        {
            int x, y;
            uint32_t want;
        } probes[] = {
            {10, 10, 0},        {49, 39, 0},        // corners left out
            {11, 10, 0x464646}, {10, 11, 0x464646}, {48, 39, 0x464646}, {49, 38, 0x464646},
            {11, 11, 0xA4A4A4}, {48, 38, 0xA4A4A4}, {48, 12, 0xA4A4A4}, {12, 38, 0xA4A4A4},
            {12, 12, light},    {47, 13, light},    {13, 36, light},    {12, 37, 0},
            {14, 14, 0},        {30, 25, 0},
        };
        for (auto &p : probes)
            EXPECT_EQ(At(px, p.x, p.y), p.want) << p.x << "," << p.y;
        // Both calls leave the highlight as the canvas colour. GetValue holds 0xRRGGBBAA, so the
        // RGB value moves up by 8 bits and gets alpha 255.
        EXPECT_EQ(cv->GetColor()->GetValue(), (light << 8) | 255u);
    }
}

TEST_F(Canvas, ColoursBlendingAndFaces)
{
    CaptureStderr();
    cv->SetColor(6);
    EXPECT_NE(GetCapturedStderr().find("QCanvas::SetColor(6) unknown PX_xxx"), std::string::npos);
    cv->FillRect(0, 0, 4, 4);
    // The unknown index is reported, and the fill that follows comes out green.
    EXPECT_EQ(At(Grab(), 1, 1), 0x00FF00u);

    // Half-transparent white over black with blending on.
    cv->SetColor(255, 255, 255, 128);
    cv->SetBlend(true);
    cv->FillRect(10, 0, 4, 4);
    cv->SetBlend(false);
    // White at alpha 128 over black gives 255 * 128 / 255 = 128; the margin of 2 allows for
    // rounding.
    EXPECT_NEAR((int)(At(Grab(), 11, 1) >> 16), 128, 2);

    // Mode 2 enables blending, reports the missing constant-colour function on every use and
    // keeps the blend function it found.
    QColor half(128, 128, 128, 128);
    // A known blend function to find again: if mode 2 set its own, GL_BLEND_SRC would no longer
    // read GL_ONE below.
    glBlendFunc(GL_ONE, GL_ZERO);
    cv->SetBlendMode(2, &half);
    for (int i = 0; i < 2; i++)
    {
        CaptureStderr();
        cv->FillRect(0, 10, 2, 2);
        EXPECT_NE(GetCapturedStderr().find(
                      "glBlendFunc(GL_CONSTANT_COLOR_EXT... not supported on Win32/Mac"),
                  std::string::npos);
    }
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    GLint src = 0;
    glGetIntegerv(GL_BLEND_SRC, &src);
    EXPECT_EQ(src, GL_ONE);
    // Blending is queried after another fill because the canvas applies its mode when it draws, as
    // the message captured around each fill shows.
    cv->SetBlendMode(0, nullptr);
    cv->FillRect(0, 10, 2, 2);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));

    // Eleven rows make row 10 the last one, so the probes at rows 0 and 10 see both ends of the
    // shaded face. The second face, drawn with false, is probed in its middle and is plain white.
    cv->FillFace(20, 0, 10, 11, true);
    cv->FillFace(40, 0, 10, 10, false);
    std::vector<uint8_t> px = Grab();
    EXPECT_TRUE(Near(At(px, 20, 0), 0xD6D6D6u, 2));
    EXPECT_TRUE(Near(At(px, 20, 10), 0xB9B9B9u, 2));
    EXPECT_EQ(At(px, 45, 5), 0xFFFFFFu);
    EXPECT_EQ(cv->GetColor()->GetValue(), 0xFFFFFF80u); // faces leave the colour alone
}

TEST_F(Canvas, FrameLinesAndTriangles)
{
    cv->SetColor(PX_RED);
    cv->Frame(5, 5, 10, 8);
    std::vector<uint8_t> px = Grab();
    // Top and bottom rows of 10 plus two sides of 6, the corners being counted once: 32 pixels.
    EXPECT_EQ(CountLit(px), 2 * 10 + 2 * 6);
    QRect box = LitBox(px);
    EXPECT_EQ(box.x, 5);
    EXPECT_EQ(box.y, 5);
    EXPECT_EQ(box.width, 10);
    EXPECT_EQ(box.height, 8);

    glClear(GL_COLOR_BUFFER_BIT);
    cv->SetColor(PX_WHITE);
    cv->Rectangle(20, 20, 30, 20);
    px = Grab();
    box = LitBox(px);
    // GL line rasterisation may differ by a pixel between implementations, so the position and
    // size get a margin that Frame does not need.
    EXPECT_NEAR(box.x, 20, 1);
    EXPECT_NEAR(box.y, 20, 1);
    EXPECT_NEAR(box.width, 30, 1);
    EXPECT_NEAR(box.height, 20, 1);
    const int solid = CountLit(px);

    glClear(GL_COLOR_BUFFER_BIT);
    cv->DottedRect(20, 20, 30, 20);
    EXPECT_NEAR(CountLit(Grab()), 0, 0); // black dots on black
    EXPECT_FALSE(glIsEnabled(GL_LINE_STIPPLE));
    cv->SetColor(PX_WHITE);
    // The pattern 0xAAAA with factor 1 lights every other pixel.
    cv->LineStipple(0xAAAA, 1);
    cv->Rectangle(20, 20, 30, 20);
    cv->LineStippleOff();
    const int dotted = CountLit(Grab());
    // The solid outline has roughly 96 pixels, so about 48 are expected; the bounds of a third and
    // two thirds leave room for how the pattern falls at the corners.
    EXPECT_GT(dotted, solid / 3);
    EXPECT_LT(dotted, solid * 2 / 3);

    glClear(GL_COLOR_BUFFER_BIT);
    QColor green(0, 255, 0);
    cv->Triangle(60, 60, 100, 60, 60, 100, &green, &green, &green);
    px = Grab();
    // The slanted edge runs along x + y = 160: (65, 65) adds up to 130 and is inside, (95, 95) to
    // 190 and is outside, though within the bounding box.
    EXPECT_EQ(At(px, 65, 65), 0x00FF00u);
    EXPECT_EQ(At(px, 95, 95), 0u);
}

TEST_F(Canvas, TextSitsInItsMetricsBox)
{
    QFont f("arial", 16, 0, 2, 0);
    ASSERT_TRUE(f.Create());
    // The font exists but the canvas has not been given it yet, so nothing may be drawn.
    cv->Text("no font", 0, 0);
    EXPECT_EQ(CountLit(Grab()), 0);

    cv->SetFont(&f);
    cv->SetOrigin(3, 4);
    cv->Text("Hello", 10, 20);
    std::vector<uint8_t> px = Grab();
    QRect box = LitBox(px);
    ASSERT_GT(box.width, 0);
    // Origin (3, 4) plus (10, 20) puts the text's top left at (13, 24); the ink must stay within
    // the string's width and the font's 16 rows.
    EXPECT_GE(box.x, 13);
    EXPECT_LE(box.x + box.width, 13 + f.GetWidth("Hello"));
    EXPECT_GE(box.y, 24);
    EXPECT_LE(box.y + box.height, 24 + 16);

    // Bytes without a glyph draw nothing, even with another font's lists right after this one's.
    QFont next("arial", 16, 0, 2, 0);
    ASSERT_TRUE(next.Create());
    glClear(GL_COLOR_BUFFER_BIT);
    cv->Text("\x01\x1f\x80\xc8\xff", 10, 20);
    EXPECT_EQ(CountLit(Grab()), 0);

    // A length beyond the string stops at its end; off-window text draws its visible part.
    glClear(GL_COLOR_BUFFER_BIT);
    cv->SetOrigin(0, 0);
    cv->Text("Hi", -4, -6, 100);
    box = LitBox(Grab());
    // A box starting at (0, 0) shows that the glyphs are cut at the window's edges rather than
    // dropped whole.
    EXPECT_EQ(box.x, 0);
    EXPECT_EQ(box.y, 0);
}

TEST_F(Canvas, TextMLCentresLinesAndKeepsTheFirst29)
{
    QFont f("arial", 16, 0, 2, 0);
    ASSERT_TRUE(f.Create());
    cv->SetFont(&f);
    QRect r(0, 0, W, 100);
    // The flags value 3 centres both ways: across the rectangle and, as the box check shows, down
    // it.
    cv->TextML("WWW\nI", r, 3);
    std::vector<uint8_t> px = Grab();
    // Two lines of 16 rows in 100 leave 68 free, so the block starts at row 34.
    const int top = (100 - 32) / 2;
    QRect box = LitBox(px);
    EXPECT_GE(box.y, top);
    EXPECT_LE(box.y + box.height, top + 32);
    // The first line is centred on its own width.
    const int w1 = f.GetWidth("WWW");
    int left = W;
    // Just the first line's 16 rows are scanned, so the "I" below has no say in the left edge.
    for (int y = top; y < top + 16; y++)
        for (int x = 0; x < W; x++)
            if (At(px, x, y))
                left = std::min(left, x);
    EXPECT_NEAR(left, (W - w1) / 2, 2);

    std::string many;
    for (int i = 0; i < 40; i++)
        many += ".\n";
    CaptureStderr();
    glClear(GL_COLOR_BUFFER_BIT);
    cv->TextML(many.c_str(), QRect(0, 0, W, 29 * 16 + 100), 0);
    EXPECT_NE(GetCapturedStderr().find("QCanvas::TextML() max #lines reached (29)"),
              std::string::npos);

    std::string tooLong(1024, 'x');
    CaptureStderr();
    glClear(GL_COLOR_BUFFER_BIT);
    // Text of 1024 characters is reported and refused whole; no shortened part is drawn.
    cv->TextML(tooLong.c_str(), r, 0);
    EXPECT_NE(GetCapturedStderr().find("QCanvas::TextML(); text>temp buffer"), std::string::npos);
    EXPECT_EQ(CountLit(Grab()), 0);
}

TEST_F(Canvas, DrawPixelsPlacesAndCutsTheBitmap)
{
    QBitMap *bm = Picture(20, 20);
    cv->DrawPixels(bm, -5, -6); // whole bitmap, partly off the window
    std::vector<uint8_t> px = Grab();
    // With the bitmap at (-5, -6), window pixel (0, 0) shows bitmap pixel (5, 6), and the last
    // one, (19, 19), lands on (14, 13).
    EXPECT_EQ(At(px, 0, 0), PictureAt(5, 6));
    EXPECT_EQ(At(px, 14, 13), PictureAt(19, 19));
    EXPECT_EQ(At(px, 15, 14), 0u);

    // A part from (15, 10): asking for more than the bitmap holds draws what it has.
    glClear(GL_COLOR_BUFFER_BIT);
    cv->SetOrigin(2, 3);
    // From (15, 10) a 20 x 20 bitmap has 5 x 10 pixels left. Origin (2, 3) moves the target to
    // (42, 53), so the last pixel is at (46, 62).
    cv->DrawPixels(bm, 40, 50, 30, 30, 15, 10);
    px = Grab();
    EXPECT_EQ(At(px, 42, 53), PictureAt(15, 10));
    EXPECT_EQ(At(px, 46, 62), PictureAt(19, 19));
    QRect box = LitBox(px);
    EXPECT_EQ(box.width, 5);
    EXPECT_EQ(box.height, 10);

    // Blit applies the blend mode: a transparent picture leaves the background.
    glClear(GL_COLOR_BUFFER_BIT);
    memset(bm->GetBuffer(), 0, bm->GetBufferSize());
    cv->SetBlend(true);
    cv->Blit(bm, 0, 0);
    EXPECT_EQ(CountLit(Grab()), 0);
    delete bm;
}

TEST_F(Canvas, ReadPixelsWholeAndRowByRowAndCut)
{
    QBitMap *src = Picture(20, 20);
    cv->DrawPixels(src, 30, 40);

    QBitMap all(32, 20, 20, 0);
    cv->ReadPixels(&all, 30, 40);
    // Comparing whole buffers covers the row order and the alpha bytes as well as the colours.
    EXPECT_EQ(memcmp(all.GetBuffer(), src->GetBuffer(), src->GetBufferSize()), 0);

    // 8 x 6 pixels from (35, 42) into a wider bitmap at (3, 2), read row by row.
    QBitMap part(32, 16, 16, 0);
    // Window (35, 42) is picture pixel (5, 2). The part fills columns 3 to 10 and rows 2 to 7, so
    // (11, 7) and (3, 8) are the first pixels outside and stay zero.
    cv->ReadPixels(&part, 35, 42, 8, 6, 3, 2);
    auto rgb = [](QBitMap &b, int x, int y) {
        const uint8_t *p = b.PixelAddress(x, b.GetHeight() - 1 - y);
        return ((uint32_t)p[0] << 16) | (p[1] << 8) | p[2];
    };
    EXPECT_EQ(rgb(part, 3, 2), PictureAt(5, 2));
    EXPECT_EQ(rgb(part, 10, 7), PictureAt(12, 7));
    EXPECT_EQ(rgb(part, 11, 7), 0u);
    EXPECT_EQ(rgb(part, 3, 8), 0u);

    // An area larger than the bitmap fills the bitmap and writes nothing past it.
    QBitMap small(32, 4, 4, 0);
    // From (2, 2) a 4 x 4 bitmap has room for 2 x 2 pixels, so 50 x 50 is cut to that.
    cv->ReadPixels(&small, 30, 40, 50, 50, 2, 2);
    EXPECT_EQ(rgb(small, 2, 2), PictureAt(0, 0));
    EXPECT_EQ(rgb(small, 3, 3), PictureAt(1, 1));
    EXPECT_EQ(rgb(small, 1, 1), 0u);
    delete src;
}

TEST_F(Canvas, CopyPixelsAndClearRect)
{
    QBitMap *src = Picture(10, 10);
    cv->DrawPixels(src, 0, 0);
    cv->CopyPixels(0, 0, 10, 10, 50, 60);
    std::vector<uint8_t> px = Grab();
    EXPECT_EQ(At(px, 50, 60), PictureAt(0, 0));
    EXPECT_EQ(At(px, 59, 69), PictureAt(9, 9));
    delete src;

    cv->SetColor(PX_WHITE);
    cv->FillRect(0, 0, W, H);
    cv->SetOrigin(30, 30);
    // Were the origin added, the hole would be at (40, 50) and the probes at (10, 20) and (14, 23)
    // would still be white.
    cv->ClearRect(QRect(10, 20, 5, 4)); // the origin is not added
    cv->ClearRect(QRect(0, 0, 0, 0));   // empty: clears nothing
    px = Grab();
    EXPECT_EQ(CountLit(px), W * H - 20);
    EXPECT_EQ(At(px, 10, 20), 0u);
    EXPECT_EQ(At(px, 14, 23), 0u);
    EXPECT_EQ(At(px, 15, 23), 0xFFFFFFu);
    cv->Clear();
    EXPECT_EQ(CountLit(Grab()), 0);
}

TEST_F(Canvas, The501stQueuedBlitDrawsTheFirst500)
{
    QBitMap dot(32, 1, 1, 0);
    memset(dot.GetBuffer(), 255, 4);
    cv->SetFlags(cv->GetFlags() | QCF_QUEUEBLITS);
    // Each dot gets a pixel of its own, filling rows from the top, so the lit count later equals
    // the number of blits drawn.
    for (int i = 0; i < 500; i++)
        cv->DrawPixels(&dot, i % W, i / W);
    ASSERT_NE(cv->GetBlitQueue(), nullptr);
    EXPECT_EQ(cv->GetBlitQueue()->GetCount(), 500);
    EXPECT_EQ(CountLit(Grab()), 0);
    const QBlitEntry *e = cv->GetBlitQueue()->Get(1);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->x, 1);
    // The queue holds y counted from the bottom: a 1-pixel-high dot in the top row is stored as H
    // - 1.
    EXPECT_EQ(e->y, H - 1);
    EXPECT_EQ(cv->GetBlitQueue()->Get(500), nullptr);

    CaptureStderr();
    // The full queue is drawn and emptied first, then takes this dot, which leaves one entry
    // waiting and 500 pixels lit. Row 10 is clear of the earlier dots, so the flush makes it 501.
    cv->DrawPixels(&dot, 0, 10);
    EXPECT_NE(GetCapturedStderr().find("QBlitQueue: overflow; executing current list"),
              std::string::npos);
    EXPECT_EQ(cv->GetBlitQueue()->GetCount(), 1);
    EXPECT_EQ(CountLit(Grab()), 500);
    cv->FlushBlits();
    EXPECT_EQ(cv->GetBlitQueue()->GetCount(), 0);
    EXPECT_EQ(CountLit(Grab()), 501);
}

TEST_F(Canvas, Begin3DThenEnd3DRestoresThe2DSetUp)
{
    GLfloat proj2d[16], mv2d[16], proj[16], mv[16];
    glGetFloatv(GL_PROJECTION_MATRIX, proj2d);
    glGetFloatv(GL_MODELVIEW_MATRIX, mv2d);

    cv->Begin3D();
    EXPECT_TRUE(cv->Is3D());
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    glGetFloatv(GL_PROJECTION_MATRIX, proj);
    // The projection has to differ inside 3D mode, or the comparison after End3D would prove
    // nothing.
    EXPECT_NE(memcmp(proj, proj2d, sizeof(proj)), 0);
    cv->End3D();
    EXPECT_FALSE(cv->Is3D());
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    glGetFloatv(GL_PROJECTION_MATRIX, proj);
    glGetFloatv(GL_MODELVIEW_MATRIX, mv);
    for (int i = 0; i < 16; i++)
    {
        EXPECT_FLOAT_EQ(proj[i], proj2d[i]) << i;
        EXPECT_FLOAT_EQ(mv[i], mv2d[i]) << i;
    }

    // FillRect leaves 3D mode by itself and is pixel-exact again.
    cv->Begin3D();
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHT0);
    cv->FillRect(7, 9, 3, 2);
    QRect box = LitBox(Grab());
    EXPECT_EQ(box.x, 7);
    EXPECT_EQ(box.y, 9);
    EXPECT_EQ(box.width, 3);
    EXPECT_EQ(box.height, 2);
}
