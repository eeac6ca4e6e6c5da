// QString: a handle to a separately allocated body with the text buffer, a reference count and
// the buffer size. The byte after the terminator is a guard (0xE3); a changed guard is reported
// when the buffer is released or replaced.
#ifndef VIREO_QSTRING_H
#define VIREO_QSTRING_H

#include <cstddef>

class QString
{
public:
    QString();
    QString(const char *text);
    QString(const QString &other);
    ~QString();

    QString &operator=(const char *text);
    QString &operator=(const QString &other);

    const char *GetText() const;
    operator const char *() const { return GetText(); }
    bool Equals(const char *text) const;
    bool operator==(const char *text) const { return Equals(text); }
    bool operator!=(const char *text) const { return !Equals(text); }
    bool IsEmpty() const;
    void ToLower();
    size_t Length() const;

    static const unsigned char GUARD = 0xE3;

private:
    struct Body
    {
        char *buffer;
        int refs;
        size_t size; // text, terminator and guard
    };
    Body *body;

    void Assign(const char *text);
    static void ReleaseBuffer(Body *b);
};

#endif
