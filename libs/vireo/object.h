// The roots of the class library: named objects with class ids, rectangles and drawables.
#ifndef VIREO_OBJECT_H
#define VIREO_OBJECT_H

#include <cstdint>

class QCanvas;

// Root of the library's named objects. ClassName answers the class id ("object" here); classes
// compare ids to learn a window's kind.
class QObject
{
public:
    QObject();
    virtual const char *ClassName() const { return "object"; }
    virtual ~QObject();

    // The name, or "<unnamed>" when there is none.
    const char *GetName() const;
    // Replaces the name with a heap copy of the text, or of "<null-named>" when given none.
    void SetName(const char *name);

protected:
    char *name;
    int32_t word1;
    int32_t word2;

private:
    QObject(const QObject &) = delete;
    QObject &operator=(const QObject &) = delete;
};

// A rectangle of four signed 32-bit integers; origin top left, y grows downwards.
struct QRect
{
    int32_t x, y, width, height;

    constexpr QRect() : x(0), y(0), width(0), height(0) {}
    constexpr QRect(int32_t x_, int32_t y_, int32_t w, int32_t h) : x(x_), y(y_), width(w), height(h) {}

    void SetPos(int32_t px, int32_t py) { x = px; y = py; }
    void SetSize(int32_t w, int32_t h) { width = w; height = h; }
    bool Contains(int32_t px, int32_t py) const;
    // Shrinks this rectangle to its overlap with other (0 by 0 when there is none).
    void Clip(const QRect &other);
    bool IsEmpty() const { return !(width > 0 && height > 0); }
    int64_t Area() const { return (int64_t)width * height; }
};

// Writes the overlap of a and b into out; a negative size becomes 0.
void Intersect(const QRect &a, const QRect &b, QRect &out);

// Something that can be drawn into: it owns a canvas and answers its size.
class QDrawable : public QObject
{
public:
    QDrawable();
    ~QDrawable() override;
    virtual int Query() { return 0; }
    virtual bool Create();
    virtual void Destroy();
    virtual int GetWidth() = 0;
    virtual int GetHeight() = 0;

    QCanvas *GetCanvas() const { return canvas; }

protected:
    QCanvas *canvas;
};

#endif
