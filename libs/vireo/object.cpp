/*
 * Implements object names, rectangle arithmetic and the base of drawables. A QObject owns a heap
 * copy of its name and frees it on destruction. A QDrawable likewise deletes its canvas, so what a
 * derived class stores there must come from new.
 */
#include "vireo/object.h"

#include "vireo/canvas.h"
#include "vireo/log.h"
#include "vireo/qmem.h"

#include <algorithm>

QObject::QObject() : name(nullptr), word1(0), word2(0) {}

QObject::~QObject()
{
    QFree(name);
}

const char *QObject::GetName() const
{
    return name ? name : "<unnamed>";
}

void QObject::SetName(const char *newName)
{
    // Copied before the old name is freed, since newName may be the pointer GetName returned.
    char *copy = QStrDup(newName ? newName : "<null-named>");
    QFree(name);
    name = copy;
}

bool QRect::Contains(int32_t px, int32_t py) const
{
    // The right and bottom edges lie outside; the sums are 64-bit because x + width can exceed 32
    // bits.
    return x <= px && (int64_t)px < (int64_t)x + width && y <= py && (int64_t)py < (int64_t)y + height;
}

void QRect::Clip(const QRect &o)
{
    if (x < o.x) {
        // The right edge stays put: x 2, width 10 clipped at 5 gives x 5, width 7.
        width += x - o.x;
        x = o.x;
    }
    if (y < o.y) {
        height += y - o.y;
        y = o.y;
    }
    if (width >= 0 && height >= 0) {
        if (o.x + o.width < x + width)
            width = o.x + o.width - x;
        if (o.y + o.height < y + height)
            height = o.y + o.height - y;
        if (width >= 0 && height >= 0)
            return;
    }
    width = height = 0;
}

void Intersect(const QRect &a, const QRect &b, QRect &out)
{
    int32_t x = std::max(a.x, b.x);
    int32_t y = std::max(a.y, b.y);
    int32_t w = std::min(a.x + a.width, b.x + b.width) - x;
    int32_t h = std::min(a.y + a.height, b.y + b.height) - y;
    out = QRect(x, y, w < 0 ? 0 : w, h < 0 ? 0 : h);
}

QDrawable::QDrawable() : canvas(nullptr) {}

QDrawable::~QDrawable()
{
    delete canvas;
    canvas = nullptr;
}

bool QDrawable::Create()
{
    QError("QDrawable::Create() base class called");
    return true;
}

void QDrawable::Destroy()
{
    QError("QDrawable::Destroy() base class called");
}
