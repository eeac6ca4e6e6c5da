// The list of dropped files: which URIs name local files, and how their escapes decode.
#include <gtest/gtest.h>

#include "vireo/urilist.h"

#include <string>
#include <vector>

namespace {

// The list is a std::string, not a C string, so a case can hold a zero byte and still carry its
// full length.
struct UriCase
{
    std::string list;
    std::vector<std::string> paths;
};

} // namespace

TEST(UriList, LocalFilesInOrderWithEscapesDecoded)
{
    const std::string nul("file:///a%00b\r\nfile:///c\r\n");
    // A line that is rejected drops out alone and the rest keep their order: "%2" and "%zz" are
    // broken escapes and "%00" would put a zero byte in a path, yet "/ok%2f%2F" after them still
    // gives "/ok//". The raw zero byte in the 22-byte list ends the reading: "/a" comes out, "/b"
    // does not.
    const UriCase cases[] = {
        {"file:///home/me/car.kmf\r\n", {"/home/me/car.kmf"}},
        {"file:///mods/my%20car/edit.shd", {"/mods/my car/edit.shd"}},
        {"file:///tmp/%C3%A9t%C3%A9.tga\n", {"/tmp/\xC3\xA9t\xC3\xA9.tga"}},
        {"file:///tmp/\xC3\xA9t\xC3\xA9.tga\n", {"/tmp/\xC3\xA9t\xC3\xA9.tga"}},
        {"# a comment\r\nfile:///a.kmf\r\nfile:///b.shd\r\n\r\nfile:///c.tga\r\n", {"/a.kmf", "/b.shd", "/c.tga"}},
        {"http://example.org/a.kmf\r\nfile:///b.kmf\r\nsmb://server/c.kmf\r\n", {"/b.kmf"}},
        {"file://localhost/a.kmf\r\nFILE://LOCALHOST/b.kmf\r\nfile://thishost/c\r\nfile://other/d\r\n",
         {"/a.kmf", "/b.kmf", "/c"}},
        {"file://localhostx/a\r\nfile:/short/form\r\nfile:relative\r\nfile://\r\nfile:///\r\n", {"/short/form", "/"}},
        {"file:///bad%2\r\nfile:///bad%zz\r\nfile:///nul%00\r\nfile:///ok%2f%2F\r\n", {"/ok//"}},
        {"file:///a?query#frag\r\nfile:///b%23c\r\n", {"/a", "/b#c"}},
        {nul, {"/c"}},
        {std::string("file:///a\0file:///b\r\n", 22), {"/a"}},
        {"", {}},
    };
    for (const UriCase &c : cases)
    {
        SCOPED_TRACE(c.list);
        EXPECT_EQ(QDecodeUriList(c.list.data(), c.list.size(), "thishost"), c.paths);
    }
    // A null list gives no paths even with a length of 5.
    EXPECT_TRUE(QDecodeUriList(nullptr, 5, nullptr).empty());
    // With no host name given, a URI naming "thishost" is not taken as local; 17 is its full
    // length.
    EXPECT_TRUE(QDecodeUriList("file://thishost/c", 17, nullptr).empty());
}
