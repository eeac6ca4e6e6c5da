// The file object: open modes, the memory preload, push-back, seeking, big-endian integers and
// length-prefixed strings.
#include "vireo/file.h"

#include "tempdir.h"

#include <string>

namespace {

using FileTest = TempDirTest;

const std::string TEN = "0123456789";

TEST_F(FileTest, Modes)
{
    WriteFile("ten", TEN);
    struct Case
    {
        int flags;
        bool opens;
    } cases[] = {
        {READ, true},   {WRITE, true}, {READ_UPDATE, true}, {WRITE_UPDATE, true},
        {READ_TEXT, true}, {0, false},  {6, false},          {0x200 | READ, true},
    };
    for (const Case &c : cases) {
        WriteFile("f", TEN);
        QFile f("f", c.flags);
        EXPECT_EQ(f.IsOpen(), c.opens) << c.flags;
        EXPECT_STREQ(f.ClassName(), "file");
        EXPECT_STREQ(f.GetName(), "f");
    }
    // A file that does not open is quiet and empty.
    QFile closed("missing", READ);
    char buf[4];
    EXPECT_FALSE(closed.IsOpen());
    EXPECT_TRUE(closed.IsEOF());
    EXPECT_EQ(closed.Read(buf, 4), 0);
    EXPECT_EQ(closed.GetChar(), 0);
    EXPECT_EQ(closed.GetSize(), 0);
    EXPECT_EQ(closed.Tell(), 0);
    EXPECT_EQ(closed.Write("x", 1), 0);
    QString s("kept");
    EXPECT_EQ(closed.Read(s), 0);
    EXPECT_STREQ(s.GetText(), "kept");

    // WRITE truncates; WRITE_UPDATE writes and reads back.
    {
        QFile w("ten", WRITE_UPDATE);
        EXPECT_EQ(w.GetSize(), 0);
        EXPECT_EQ(w.Write("abc", 3), 3);
        EXPECT_EQ(w.Write("abc", -1), 0);
        EXPECT_TRUE(w.Seek(0, 0));
        char b[3];
        EXPECT_EQ(w.Read(b, 3), 3);
        EXPECT_EQ(std::string(b, 3), "abc");
    }
    EXPECT_EQ(ReadFile("ten"), "abc");
}

TEST_F(FileTest, MemoryPreload)
{
    WriteFile("ten", TEN);
    QFile f("ten", READ | MEMORY);
    ASSERT_TRUE(f.IsMemory());
    EXPECT_EQ(f.GetStream(), nullptr);
    EXPECT_EQ(f.GetSize(), 10);
    EXPECT_EQ(f.GetChar(), '0');
    char buf[20];
    EXPECT_EQ(f.Read(buf, 20), 9);
    EXPECT_TRUE(f.IsEOF());
    EXPECT_EQ(f.GetChar(), 0);
    EXPECT_EQ(f.Read(buf, 5), 0);
    // Seeks are clamped into the data.
    struct Case
    {
        int32_t offset;
        int origin;
        int32_t want;
    } seeks[] = {{100, 0, 10}, {-5, 0, 0}, {3, 0, 3}, {4, 2, 7}, {-100, 2, 0}, {0, 1, 10}, {-3, 1, 7}, {5, 1, 10}};
    for (const Case &c : seeks) {
        EXPECT_TRUE(f.Seek(c.offset, c.origin));
        EXPECT_EQ(f.Tell(), c.want) << c.offset << "," << c.origin;
    }
    EXPECT_FALSE(f.Seek(1, 3));
    EXPECT_EQ(f.Tell(), 10);
    EXPECT_TRUE(f.IsEOF());
    // A memory file is read-only.
    EXPECT_EQ(f.Write("x", 1), 0);

    QFile text("ten", READ_TEXT | MEMORY);
    EXPECT_TRUE(text.IsMemory());
    EXPECT_EQ(text.GetSize(), 10);

    // An empty file stays a stream file.
    WriteFile("empty", "");
    QFile empty("empty", READ | MEMORY);
    EXPECT_FALSE(empty.IsMemory());
    EXPECT_TRUE(empty.IsOpen());
    EXPECT_EQ(empty.GetSize(), 0);
    EXPECT_FALSE(empty.IsEOF());
    empty.GetChar();
    EXPECT_TRUE(empty.IsEOF());

    // MEMORY with a writing mode warns and keeps the stream.
    testing::internal::CaptureStderr();
    QFile w("w", WRITE | MEMORY);
    EXPECT_NE(testing::internal::GetCapturedStderr().find(
                  "QFile:ctor MEMORY req'd for 'w' but incompatible mode given"),
              std::string::npos);
    EXPECT_NE(w.GetStream(), nullptr);
}

// A file over the caller's bytes reads like a preloaded one, copies nothing and leaves the bytes
// to their owner; no bytes at all is an open, empty file.
TEST(MemoryFile, OverCallersBytes)
{
    std::string bytes = std::string("\x03\x00" "abc", 5) + "\x12\x34";
    {
        QFile f(bytes.data(), (int32_t)bytes.size(), "bytes");
        ASSERT_TRUE(f.IsOpen());
        EXPECT_TRUE(f.IsMemory());
        EXPECT_STREQ(f.GetName(), "bytes");
        EXPECT_EQ(f.GetSize(), 7);
        QString s;
        EXPECT_EQ(f.Read(s), 3);
        EXPECT_STREQ(s.GetText(), "abc");
        int16_t v;
        EXPECT_EQ(f.ReadShortBE(v), 2);
        EXPECT_EQ(v, 0x1234);
        EXPECT_TRUE(f.IsEOF());
        EXPECT_EQ(f.Write("x", 1), 0);
        EXPECT_TRUE(f.Seek(-2, 1));
        EXPECT_EQ(f.GetChar(), '\x12');
    }
    EXPECT_EQ(bytes.size(), 7u); // still the caller's (a sanitizer build catches a free)

    for (const void *data : {(const void *)nullptr, (const void *)bytes.data()}) {
        QFile empty(data, 0, "empty");
        EXPECT_TRUE(empty.IsOpen());
        EXPECT_TRUE(empty.IsEOF());
        EXPECT_EQ(empty.GetSize(), 0);
        char c;
        EXPECT_EQ(empty.Read(&c, 1), 0);
    }
    QFile negative(bytes.data(), -1, "negative");
    EXPECT_EQ(negative.GetSize(), 0);
}

TEST_F(FileTest, PushBackAndSeek)
{
    WriteFile("ten", TEN);
    for (int flags : {(int)READ, READ | MEMORY}) {
        QFile f("ten", flags);
        EXPECT_TRUE(f.Seek(7, 0));
        f.UnGetChar('a');
        f.UnGetChar('b'); // replaces the first
        char buf[4];
        EXPECT_EQ(f.Read(buf, 4), 4) << flags;
        EXPECT_EQ(std::string(buf, 4), "b789") << flags;

        // At the end a pending byte still keeps the file from being at its end, across a seek.
        f.GetChar();
        EXPECT_TRUE(f.IsEOF()) << flags;
        f.UnGetChar('z');
        EXPECT_FALSE(f.IsEOF()) << flags;
        EXPECT_TRUE(f.Seek(2, 0));
        EXPECT_EQ(f.Read(buf, 1), 1);
        EXPECT_EQ(buf[0], 'z');
        EXPECT_EQ(f.GetChar(), '2') << flags;

        // GetSize leaves the position where it was.
        EXPECT_EQ(f.GetSize(), 10);
        EXPECT_EQ(f.Tell(), 3) << flags;
        EXPECT_EQ(f.Read(buf, 0), 0);
        EXPECT_EQ(f.Read(buf, -2), 0);
    }
}

TEST_F(FileTest, BigEndian)
{
    WriteFile("be", std::string("\x12\x34\x89\xAB\xCD\xEF\x7F", 7));
    QFile f("be", READ);
    int16_t s;
    int32_t i;
    EXPECT_EQ(f.ReadShortBE(s), 2);
    EXPECT_EQ(s, 0x1234);
    EXPECT_EQ(f.ReadIntBE(i), 4);
    EXPECT_EQ((uint32_t)i, 0x89ABCDEFu);
    // A short read still delivers what came, in the high byte.
    EXPECT_EQ(f.ReadShortBE(s), 1);
    EXPECT_EQ(s, 0x7F00);
}

std::string Prefixed(int16_t n, const std::string &chars)
{
    std::string out;
    out += (char)(n & 0xff);
    out += (char)((n >> 8) & 0xff);
    return out + chars;
}

TEST_F(FileTest, LengthPrefixedStrings)
{
    WriteFile("s", Prefixed(5, "wheel") + Prefixed(0, "") + Prefixed(2, "ab") + Prefixed(12, "longer name!") +
                       Prefixed(3, "xyz") + Prefixed(-5, "abc") + Prefixed(100, "short"));
    QFile f("s", READ);
    QString s;
    EXPECT_EQ(f.Read(s), 5);
    EXPECT_STREQ(s.GetText(), "wheel");
    EXPECT_EQ(f.Read(s), 0);
    EXPECT_STREQ(s.GetText(), "");
    EXPECT_EQ(f.Read(s), 2);
    EXPECT_STREQ(s.GetText(), "ab");
    EXPECT_EQ(f.Read(s), 12);
    EXPECT_STREQ(s.GetText(), "longer name!");
    // The shared buffer is reused for a shorter string without leftovers.
    EXPECT_EQ(f.Read(s), 3);
    EXPECT_STREQ(s.GetText(), "xyz");
    // Destroying another file releases the shared buffer; the string keeps its own copy.
    {
        QFile other("s", READ);
    }
    EXPECT_STREQ(s.GetText(), "xyz");
    // A negative length gives the empty string and reads no characters.
    EXPECT_EQ(f.Read(s), 0);
    EXPECT_STREQ(s.GetText(), "");
    char buf[3];
    EXPECT_EQ(f.Read(buf, 3), 3);
    EXPECT_EQ(std::string(buf, 3), "abc");
    // Data that ends early ends the string there.
    EXPECT_EQ(f.Read(s), 5);
    EXPECT_STREQ(s.GetText(), "short");
    s = "kept";
    EXPECT_EQ(f.Read(s), 0);
    EXPECT_STREQ(s.GetText(), "kept");
}

// A directory opens as a stream on this system but yields no bytes: the file must report its
// end, or a reader that loops until then would never stop.
TEST_F(FileTest, DirectoryReachesItsEnd)
{
    ASSERT_TRUE(testfs::MakeDir("d"));
    QFile f("d", READ_TEXT);
    if (f.IsOpen()) {
        f.GetChar();
        EXPECT_TRUE(f.IsEOF());
    }
}

} // namespace
