// The layered PSD reader: compositing arithmetic, hidden and clipped layers, the user mask
// channel, run-length channels, and refusals of documents it cannot or must not read.
#include "vireo/image.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

void Be16(Bytes &b, int v)
{
    b.push_back((uint8_t)(v >> 8));
    b.push_back((uint8_t)v);
}

void Be32(Bytes &b, int64_t v)
{
    for (int s = 24; s >= 0; s -= 8)
        b.push_back((uint8_t)(v >> s));
}

struct Channel
{
    int id;
    int compression;
    Bytes payload;  // as stored after the compression value
};

struct Layer
{
    int top, left, bottom, right;
    std::vector<Channel> channels;
    int flags = 0;
    bool mask = false;
    int maskRect[4] = {0, 0, 0, 0};  // top, left, bottom, right
    uint32_t maskSize = 0;           // written as is when mask is false and it is nonzero
};

struct Doc
{
    int width = 4, height = 3, depth = 8, mode = 3;
    std::vector<Layer> layers;
    int count = -9999;  // the layer count written; the number of layers by default
    bool noLayerSection = false;
};

Bytes Build(const Doc &d)
{
    Bytes b = {'8', 'B', 'P', 'S'};
    Be16(b, 1);
    b.resize(b.size() + 6, 0);
    Be16(b, 3);
    Be32(b, d.height);
    Be32(b, d.width);
    Be16(b, d.depth);
    Be16(b, d.mode);
    Be32(b, 0);  // colour mode data
    Be32(b, 2);  // image resources, 2 bytes
    Be16(b, 0x7777);
    if (d.noLayerSection) {
        Be32(b, 0);
        Be16(b, 0);  // merged image data follows: never read
        return b;
    }
    Bytes info;
    Be16(info, d.count == -9999 ? (int)d.layers.size() : d.count);
    Bytes data;
    for (const Layer &l : d.layers) {
        Be32(info, l.top);
        Be32(info, l.left);
        Be32(info, l.bottom);
        Be32(info, l.right);
        Be16(info, (int)l.channels.size());
        for (const Channel &c : l.channels) {
            Be16(info, c.id);
            Be32(info, (int64_t)c.payload.size() + 2);
            Be16(data, c.compression);
            data.insert(data.end(), c.payload.begin(), c.payload.end());
        }
        info.insert(info.end(), {'8', 'B', 'I', 'M', 'n', 'o', 'r', 'm', 255, 0, (uint8_t)l.flags, 0});
        Bytes extra;
        if (l.mask) {
            Be32(extra, 20);
            for (int v : l.maskRect)
                Be32(extra, v);
            extra.insert(extra.end(), {0, 0, 0, 0});
        } else {
            Be32(extra, l.maskSize);
            extra.resize(extra.size() + l.maskSize, 0);
        }
        Be32(extra, 0);  // blending ranges
        extra.insert(extra.end(), {3, 'l', 'y', 'r'});
        Be32(info, (int64_t)extra.size());
        info.insert(info.end(), extra.begin(), extra.end());
    }
    info.insert(info.end(), data.begin(), data.end());
    Be32(b, (int64_t)info.size() + 8);
    Be32(b, (int64_t)info.size());
    b.insert(b.end(), info.begin(), info.end());
    Be32(b, 0);  // global layer mask
    return b;
}

Channel Raw(int id, int n, uint8_t v)
{
    return {id, 0, Bytes((size_t)n, v)};
}

uint32_t Px(QImage &img, int x, int yFromTop)
{
    const uint8_t *p = img.PixelAddress(x, img.GetHeight() - 1 - yFromTop);
    return (uint32_t)p[0] << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

bool Decode(QImage &img, const Doc &d)
{
    Bytes b = Build(d);
    return img.LoadMemory(b.data(), b.size(), QIMAGE_PSD);
}

} // namespace

TEST(PsdReader, TransparencyArithmetic)
{
    // An opaque layer gives its colours at 255/256: red 200 becomes 199, alpha 254.
    Doc d;
    d.layers.push_back({0, 0, 3, 4, {Raw(-1, 12, 255), Raw(0, 12, 200), Raw(1, 12, 100), Raw(2, 12, 50)}});
    QImage img;
    ASSERT_TRUE(Decode(img, d));
    EXPECT_EQ(img.GetWidth(), 4);
    EXPECT_EQ(img.GetHeight(), 3);
    EXPECT_EQ(Px(img, 0, 0), (199u << 24) | (99u << 16) | (49u << 8) | 254u);
    EXPECT_EQ(Px(img, 3, 2), Px(img, 0, 0));

    // Without a transparency channel: the same colours, alpha 0.
    Doc noAlpha;
    noAlpha.layers.push_back({0, 0, 3, 4, {Raw(0, 12, 200), Raw(1, 12, 100), Raw(2, 12, 50)}});
    QImage img2;
    ASSERT_TRUE(Decode(img2, noAlpha));
    EXPECT_EQ(Px(img2, 1, 1), (199u << 24) | (99u << 16) | (49u << 8) | 0u);

    // A second, half-transparent layer blends over the first.
    d.layers.push_back({0, 0, 3, 4, {Raw(-1, 12, 128), Raw(0, 12, 0), Raw(1, 12, 0), Raw(2, 12, 0)}});
    QImage img3;
    ASSERT_TRUE(Decode(img3, d));
    // red: (127 * 199 + 0) / 256 = 98; alpha: (127 * 254 + 128 * 128) / 256 = 190
    EXPECT_EQ(Px(img3, 0, 0) >> 24, 98u);
    EXPECT_EQ(Px(img3, 0, 0) & 0xFF, 190u);
}

TEST(PsdReader, HiddenClippedAndNegativeCount)
{
    Doc hidden;
    Layer h{0, 0, 3, 4, {Raw(0, 12, 200)}};
    h.flags = 2;
    hidden.layers.push_back(h);
    QImage img;
    ASSERT_TRUE(Decode(img, hidden));
    for (int i = 0; i < 12; i++)
        EXPECT_EQ(Px(img, i % 4, i / 4), 0u);

    // A 3 x 3 layer at (-1, 1): only its lower-right 2 x 2 part lies in the document.
    // The count is written negative, which only flags merged transparency.
    Doc clipped;
    Bytes red(9);
    for (int i = 0; i < 9; i++)
        red[i] = (uint8_t)(10 * (i + 1));
    clipped.layers.push_back({1, -1, 4, 2, {{0, 0, red}}});
    clipped.count = -1;
    QImage img2;
    ASSERT_TRUE(Decode(img2, clipped));
    // Layer column 1, row 0 (10 * 2) lands at document (0, 1): (255 - 255) * 0 + 20 * 255 / 256.
    EXPECT_EQ(Px(img2, 0, 1) >> 24, 19u);
    EXPECT_EQ(Px(img2, 1, 2) >> 24, 59u);  // layer column 2, row 1: 60
    EXPECT_EQ(Px(img2, 2, 1), 0u);
    EXPECT_EQ(Px(img2, 0, 0), 0u);

    // A document without a layer section is fully transparent at its size.
    Doc flat;
    flat.noLayerSection = true;
    QImage img3;
    ASSERT_TRUE(Decode(img3, flat));
    EXPECT_EQ(img3.GetWidth(), 4);
    EXPECT_EQ(Px(img3, 2, 2), 0u);
}

TEST(PsdReader, UserMaskChannelIsSizedByItsRectangle)
{
    // The mask channel holds the 1 x 1 mask rectangle's byte, then the red channel follows.
    Doc d;
    Layer l{0, 0, 2, 2, {{-2, 0, {0x55}}, Raw(0, 4, 100)}};
    l.mask = true;
    l.maskRect[2] = 1;
    l.maskRect[3] = 1;
    d.layers.push_back(l);
    QImage img;
    ASSERT_TRUE(Decode(img, d));
    EXPECT_EQ(Px(img, 0, 0) >> 24, 99u);
    EXPECT_EQ(Px(img, 1, 1) >> 24, 99u);
}

TEST(PsdReader, RunLengthChannelsRunOnAcrossRowsAndStopAtTheBuffer)
{
    // 3 x 2 layer. Two zero byte counts (not used), then: a run of 4 (crosses into row 1),
    // then a literal of 3 of which only 2 fit: the third is dropped, not written past the end.
    Bytes packed = {0, 0, 0, 0, 253, 7, 2, 8, 9, 10};
    Doc d;
    d.width = 3;
    d.height = 2;
    d.layers.push_back({0, 0, 2, 3, {{0, 1, packed}, Raw(1, 6, 0)}});
    QImage img;
    ASSERT_TRUE(Decode(img, d));
    EXPECT_EQ(Px(img, 2, 0) >> 24, 6u);  // 7 * 255 / 256
    EXPECT_EQ(Px(img, 0, 1) >> 24, 6u);
    EXPECT_EQ(Px(img, 1, 1) >> 24, 7u);  // 8
    EXPECT_EQ(Px(img, 2, 1) >> 24, 8u);  // 9
}

TEST(PsdReader, RefusesWhatItCannotRead)
{
    Doc grey;
    grey.mode = 1;
    Doc deep;
    deep.depth = 16;
    Doc zip;
    zip.layers.push_back({0, 0, 3, 4, {{0, 2, Bytes(20, 1)}}});
    Doc tooMany;
    tooMany.layers.assign(51, Layer{0, 0, 1, 1, {Raw(0, 1, 1)}});
    Doc tooManyChannels;
    tooManyChannels.layers.push_back({0, 0, 1, 1, std::vector<Channel>(25, Raw(0, 1, 1))});
    Doc bigMask;
    Layer bm{0, 0, 1, 1, {Raw(0, 1, 1)}};
    bm.maskSize = 36;
    bigMask.layers.push_back(bm);
    Doc hugeLayer;
    hugeLayer.layers.push_back({-2000000000, -2000000000, 2000000000, 2000000000, {Raw(0, 16, 1)}});
    Doc rawShort;
    rawShort.layers.push_back({0, 0, 3, 4, {Raw(0, 5, 1)}});
    Doc rleShort;
    rleShort.layers.push_back({0, 0, 3, 4, {{0, 1, {0, 1, 0, 1, 0, 1, 0x7F}}}});
    Doc hugeDoc;
    hugeDoc.width = 100000;

    struct Case { const char *what; Bytes file; } cases[] = {
        {"grey", Build(grey)},
        {"16-bit", Build(deep)},
        {"zip channel", Build(zip)},
        {"51 layers", Build(tooMany)},
        {"25 channels", Build(tooManyChannels)},
        {"mask size 36", Build(bigMask)},
        {"huge layer", Build(hugeLayer)},
        {"raw channel short", Build(rawShort)},
        {"packed channel short", Build(rleShort)},
        {"huge document", Build(hugeDoc)},
        {"not a PSD", Bytes(64, 'x')},
        {"empty", {}},
    };
    for (const Case &c : cases) {
        QImage img;
        EXPECT_FALSE(img.LoadMemory(c.file.data(), c.file.size(), QIMAGE_PSD)) << c.what;
    }
    // Every prefix of a good document is refused or read without reading outside it.
    Doc good;
    good.layers.push_back({0, 0, 3, 4, {Raw(-1, 12, 255), {0, 1, {0, 1, 0, 1, 0, 1, 245, 9}}}});
    Bytes full = Build(good);
    for (size_t n = 0; n < full.size(); n++) {
        QImage img;
        Bytes part(full.begin(), full.begin() + n);
        img.LoadMemory(part.data(), part.size(), QIMAGE_PSD);
    }
    QImage img;
    EXPECT_TRUE(img.LoadMemory(full.data(), full.size(), QIMAGE_PSD));
}

TEST(PsdReader, LayerRecordsAreKept)
{
    Doc d;
    Layer l{1, 2, 3, 4, {Raw(0, 4, 1), Raw(-1, 4, 2)}};
    l.flags = 2;
    d.layers.push_back(l);
    Bytes b = Build(d);
    QImageSource src(b.data(), b.size());
    QPSD psd;
    ASSERT_TRUE(psd.Parse(src));
    ASSERT_EQ(psd.GetLayerCount(), 1);
    const QPSDLayer *r = psd.GetLayer(0);
    EXPECT_EQ(r->top, 1);
    EXPECT_EQ(r->right, 4);
    EXPECT_EQ(r->channels, 2);
    EXPECT_EQ(r->channelId[1], -1);
    EXPECT_EQ(r->flags, 2);
    EXPECT_STREQ(r->name, "lyr");
    EXPECT_EQ(psd.GetLayer(1), nullptr);
}
