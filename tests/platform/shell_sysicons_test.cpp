// The system icon list: types from the shared MIME database, icon names as
// the icon-theme rules give them (checked against gio where it is installed),
// shared indices per extension, the image lists and drawing.

#include "platform/shell/sysicons.h"

#include "platform/classlib/graphics.h"
#include "tests/support/lineartime.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

namespace tess {
namespace {

// gio's icon names for a file, in order; empty when gio is missing.
std::vector<std::string> GioIcons(const std::string& Path) {
    if (!test::HaveProgram("gio")) return {};
    auto r = test::RunCommand("gio info -a standard::icon " + test::ShellQuote(Path) + " 2>/dev/null");
    size_t p = r.Output.find("standard::icon: ");
    if (p == std::string::npos) return {};
    std::string list = r.Output.substr(p + 16);
    list = list.substr(0, list.find('\n'));
    std::vector<std::string> names;
    std::stringstream ss(list);
    for (std::string n; std::getline(ss, n, ',');) {
        n.erase(0, n.find_first_not_of(' '));
        if (n.find("-symbolic") == std::string::npos) names.push_back(n);
    }
    return names;
}

TEST(SysIcons, TypesAndIconNamesFollowTheMimeDatabase) {
    test::TempDir dir;
    // Binary content, so gio types the files by their names as the list does.
    test::WriteFile(dir / "a.cr2", std::string("\x00\x01\x02\x03II*\x00", 8));
    test::WriteFile(dir / "a.txt", "text\n");
    std::string folder = dir / "folder";
    ASSERT_EQ(test::RunCommand("mkdir " + test::ShellQuote(folder)).ExitCode, 0);
    struct Case {
        std::string Path;
        bool Folder;
        const char* Mime;
        std::vector<std::string> Names;
    } cases[] = {
        {dir / "a.cr2", false, "image/x-canon-cr2", {"image-x-canon-cr2", "image-x-generic"}},
        {dir / "a.txt", false, "text/plain", {"text-plain", "text-x-generic"}},
        {folder, true, "inode/directory", {"inode-directory", "folder"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Path);
        std::string mime = SysIconMimeType(c.Path, c.Folder);
        EXPECT_EQ(mime, c.Mime);
        auto names = SysIconNames(mime);
        EXPECT_EQ(names, c.Names);
        auto gio = GioIcons(c.Path);
        if (!gio.empty()) {
            ASSERT_GE(gio.size(), 2u);
            EXPECT_EQ(std::vector<std::string>(gio.begin(), gio.begin() + 2), names) << "gio agrees";
        }
    }
    EXPECT_EQ(SysIconMimeType("A.CR2", false), "image/x-canon-cr2") << "extensions fold case";
    EXPECT_EQ(SysIconMimeType("x.nosuchext", false), "application/octet-stream");
}

// The longest extension the database knows names the type, however many dots
// come before it, and a long dotted name costs in proportion to its length.
TEST(SysIcons, LongDottedNamesAreTypedByTheirLongestKnownExtension) {
    auto dots = [](int N) {
        std::string s;
        for (int i = 0; i < N; ++i) s += "a.";
        return s;
    };
    struct Case {
        const char* Tail;
        const char* Short; // the same name with one dot before its tail
    } cases[] = {
        {"tar.gz", "a.tar.gz"}, {"TXT", "a.txt"}, {"cr2", "a.CR2"}, {"nosuchext", "x.nosuchext"}, {"", "a."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Tail);
        const std::string mime = SysIconMimeType(c.Short, false);
        EXPECT_EQ(SysIconMimeType(dots(5000) + c.Tail, false), mime);
        EXPECT_EQ(SysIconMimeType("/dotted.dir.gz/" + dots(3) + c.Tail, false), mime);
    }
    EXPECT_EQ(SysIconMimeType("a.tar.gz", false), "application/x-compressed-tar");
    EXPECT_EQ(SysIconMimeType(dots(3) + "Makefile", false), "application/octet-stream") << "a name, not an extension";
    std::map<int, std::string> names;
    test::ExpectLinear(
        [&](int Dots, int Runs) {
            std::string& n = names[Dots];
            if (n.empty()) n = dots(Dots) + "txt";
            const double start = test::ThreadNanoseconds();
            for (int r = 0; r < Runs; ++r) EXPECT_EQ(SysIconMimeType(n, false), "text/plain");
            return test::ThreadNanoseconds() - start;
        },
        20000);
}

TEST(SysIcons, IndicesAreSharedPerTypeAndDrawable) {
    SHFILEINFO a, b, f, u;
    auto small = SHGetFileInfo("x/one.txt", FILE_ATTRIBUTE_NORMAL, &a, sizeof(a),
                               SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES);
    ASSERT_NE(small, 0u);
    SHGetFileInfo("two.TXT", FILE_ATTRIBUTE_NORMAL, &b, sizeof(b), SHGFI_SYSICONINDEX | SHGFI_USEFILEATTRIBUTES);
    EXPECT_EQ(a.iIcon, b.iIcon);
    SHGetFileInfo("/tmp", 0, &f, sizeof(f), SHGFI_SYSICONINDEX | SHGFI_ATTRIBUTES);
    EXPECT_NE(f.iIcon, a.iIcon);
    EXPECT_EQ(f.dwAttributes, FILE_ATTRIBUTE_DIRECTORY);
    SHGetFileInfo("z.nosuchext", 0, &u, sizeof(u), SHGFI_SYSICONINDEX | SHGFI_USEFILEATTRIBUTES | SHGFI_TYPENAME);
    EXPECT_EQ(u.iIcon, 0) << "an unknown type has the list's first icon";
    EXPECT_STREQ(u.szTypeName, "application/octet-stream");
    EXPECT_EQ(SHGetFileInfo("/no/such/file.txt", 0, &u, sizeof(u), SHGFI_SYSICONINDEX), 0u)
        << "without USEFILEATTRIBUTES a missing file finds nothing";

    auto list = reinterpret_cast<HIMAGELIST>(small);
    auto large = reinterpret_cast<HIMAGELIST>(SHGetFileInfo("", 0, nullptr, 0, SHGFI_SYSICONINDEX));
    int cx = 0, cy = 0;
    ASSERT_TRUE(ImageList_GetIconSize(list, &cx, &cy));
    EXPECT_EQ(cx, 16);
    ASSERT_TRUE(ImageList_GetIconSize(large, &cx, &cy));
    EXPECT_EQ(cy, 32);
    EXPECT_GT(ImageList_GetImageCount(list), a.iIcon);
    EXPECT_FALSE(ImageList_GetIconSize(nullptr, &cx, &cy));

    TBitmap bmp;
    bmp.SetPixelFormat(pf24bit);
    bmp.SetSize(40, 40);
    bmp.GetCanvas()->GetBrush()->SetColor(clWhite);
    bmp.GetCanvas()->FillRect(Rect(0, 0, 40, 40));
    EXPECT_TRUE(ImageList_Draw(list, f.iIcon, bmp.GetCanvas()->GetHandle(), 4, 4, ILD_TRANSPARENT));
    int inked = 0;
    for (int y = 4; y < 20; ++y)
        for (int x = 4; x < 20; ++x) inked += bmp.GetCanvas()->GetPixels(x, y) != clWhite;
    EXPECT_GT(inked, 20) << "the folder icon is drawn";
    EXPECT_EQ(bmp.GetCanvas()->GetPixels(30, 30), clWhite);
    EXPECT_FALSE(ImageList_Draw(list, 100000, bmp.GetCanvas()->GetHandle(), 0, 0, ILD_NORMAL));
}

} // namespace
} // namespace tess
