/*
 * Keeps each string's text in its own heap buffer, which constructors and assignments fill through
 * Assign. Assign builds the new buffer with NewBuffer before ReleaseBuffer checks and frees the
 * old one. Equals, IsEmpty and Length read through GetText, so a missing buffer behaves as empty
 * text.
 */
#include "vireo/qstring.h"

#include "vireo/log.h"
#include "vireo/qmem.h"

#include <cctype>
#include <cstring>

static char *NewBuffer(const char *text, size_t *size)
{
    size_t n = text ? strlen(text) : 0;
    // For "abc", n is 3 and the block 5 bytes: the terminator goes to index 3, the guard to index
    // 4.
    char *buf = (char *)QMalloc(n + 2);
    if (!buf) {
        *size = 0;
        return nullptr;
    }
    if (n)
        memcpy(buf, text, n);
    buf[n] = 0;
    buf[n + 1] = (char)QString::GUARD;
    *size = n + 2;
    return buf;
}

void QString::ReleaseBuffer(Body *b)
{
    if (!b->buffer)
        return;
    unsigned char found = (unsigned char)b->buffer[b->size - 1];
    if (found != GUARD)
        QError("qstring: memory modified beyond buffer end! see qstring! (%s/%c!=%c)", b->buffer, found,
               GUARD);
    QFree(b->buffer);
    b->buffer = nullptr;
    b->size = 0;
}

QString::QString() : body(nullptr)
{
    Assign("");
}

QString::QString(const char *text) : body(nullptr)
{
    Assign(text);
}

QString::QString(const QString &other) : body(nullptr)
{
    Assign(other.GetText());
}

QString::~QString()
{
    if (body && --body->refs == 0) {
        ReleaseBuffer(body);
        delete body;
    }
}

QString &QString::operator=(const char *text)
{
    Assign(text);
    return *this;
}

QString &QString::operator=(const QString &other)
{
    if (this != &other)
        Assign(other.GetText());
    return *this;
}

void QString::Assign(const char *text)
{
    // Copy first: the text may live in our own buffer.
    size_t size;
    char *buf = NewBuffer(text, &size);
    if (body && body->refs > 1) {
        body->refs--;
        body = nullptr;
    }
    if (!body)
        body = new Body{nullptr, 1, 0};
    else
        ReleaseBuffer(body);
    // After a failed allocation this stores null and size 0, so the old text is lost and the
    // string reads as empty.
    body->buffer = buf;
    body->size = size;
}

const char *QString::GetText() const
{
    return body && body->buffer ? body->buffer : "";
}

bool QString::Equals(const char *text) const
{
    return strcmp(GetText(), text ? text : "") == 0;
}

bool QString::IsEmpty() const
{
    return GetText()[0] == 0;
}

size_t QString::Length() const
{
    return strlen(GetText());
}

void QString::ToLower()
{
    if (!body || !body->buffer)
        return;
    // tolower is undefined for negative values other than EOF, hence the cast for bytes above 127.
    for (char *p = body->buffer; *p; p++)
        *p = (char)tolower((unsigned char)*p);
}
