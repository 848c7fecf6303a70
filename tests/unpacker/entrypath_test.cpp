/*
 * Feeds tables of path strings to folderRelativePath, which answers with a cleaned-up relative
 * path or std::nullopt, and to linkStaysInside, which answers whether a link's target remains in
 * the folder. A failing row is named by its trace and does not stop the others.
 */
#include "unpacker/entrypath.h"

#include <gtest/gtest.h>

TEST(EntryPath, FolderRelativePaths)
{
    struct Case
    {
        const char *entry;
        std::optional<std::string> expected;
    };
    // An accepted path may be empty: "./" means the folder itself, while "" is refused.
    const Case cases[] = {
        { "a/b.txt", "a/b.txt" },
        { "./a//b/./c.txt", "a/b/c.txt" },
        { "./", "" },
        { "a/", "a" },
        { "...", "..." },
        { "..name/x..", "..name/x.." },
        { " blank /说明.txt", " blank /说明.txt" },
        { "", std::nullopt },
        { "..", std::nullopt },
        { "../a", std::nullopt },
        { "a/../b", std::nullopt },
        { "a/..", std::nullopt },
        { "/etc/passwd", std::nullopt },
        { "//host/share", std::nullopt },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.entry);
        EXPECT_EQ(folderRelativePath(c.entry), c.expected);
    }
}

TEST(EntryPath, LinksStayInsideTheFolder)
{
    struct Case
    {
        const char *link;
        const char *target;
        bool inside;
    };
    // "a/b/link" lies two folders down, so two leading ".." reach the top and a third leaves it. A
    // ".." after a name is refused even in "c/../d", since c/.. leads elsewhere if c is itself a
    // link.
    const Case cases[] = {
        { "current", "run.exe", true },
        { "a/b/link", "../../run.exe", true },
        { "a/b/link", "../c/./d", true },
        { "a/link", ".", true },
        { "a/link", "...", true },
        { "link", "..", false },
        { "a/link", "../..", false },
        { "a/b/link", "../../../x", false },
        { "link", "/", false },
        { "link", "/usr/bin/ffmpeg", false },
        { "link", "", false },
        { "a/link", "b/../../x", false },
        { "a/b/link", "c/../d", false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.link) + " -> " + c.target);
        EXPECT_EQ(linkStaysInside(c.link, c.target), c.inside);
    }
}
