// The system icon list over the shared MIME database and the icon themes.

#include "platform/shell/sysicons.h"

#include "platform/gdi/gdi.h"
#include "platform/gdiplus/gdiplus.h"
#include "platform/shell/specialfolders.h"
#include "platform/sys/stream.h"
#include "platform/sys/sysutils.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <unordered_map>

namespace tess {
namespace {

constexpr const char* kFolderType = "inode/directory";
constexpr const char* kUnknownType = "application/octet-stream";
constexpr int kSmall = 16, kLarge = 32;
constexpr const char* kThemes[] = {"Adwaita", "hicolor"};
constexpr const char* kContexts[] = {"mimetypes", "places", "devices",    "apps",
                                     "status",    "legacy", "categories", "actions"};
// The two image lists are told apart by these handle values.
HIMAGELIST const kSmallList = reinterpret_cast<HIMAGELIST>(uintptr_t(0x5151));
HIMAGELIST const kLargeList = reinterpret_cast<HIMAGELIST>(uintptr_t(0x5152));

enum class TDrawn { Page, Folder };

struct TIconImage {
    std::vector<uint32_t> Pixels; // straight ARGB, top-down
    std::string File;             // empty for a drawn icon
};

struct TIconEntry {
    std::string Name; // the icon name found, or the first name tried
    TIconImage Small, Large;
};

bool IsDir(const std::string& P) {
    struct stat st {};
    return ::stat(P.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
bool IsFile(const std::string& P) {
    struct stat st {};
    return ::stat(P.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// $XDG_DATA_HOME, then $XDG_DATA_DIRS (default /usr/local/share:/usr/share).
std::vector<std::string> DataDirs() {
    std::vector<std::string> dirs{GetXdgDataHome()};
    const char* env = std::getenv("XDG_DATA_DIRS");
    std::string list = env && *env ? env : "/usr/local/share:/usr/share";
    std::stringstream ss(list);
    for (std::string d; std::getline(ss, d, ':');)
        if (!d.empty() && d[0] == '/') dirs.push_back(d);
    return dirs;
}

// A page with a folded corner, or a folder, in the classic colours.
std::vector<uint32_t> DrawnIcon(TDrawn Kind, int S) {
    std::vector<uint32_t> px(size_t(S) * S, 0);
    auto put = [&](int x, int y, uint32_t c) {
        if (x >= 0 && y >= 0 && x < S && y < S) px[size_t(y) * S + x] = c;
    };
    int m = S / 8;
    if (Kind == TDrawn::Page) {
        int l = m + S / 16, r = S - m - S / 16, fold = S / 4;
        for (int y = m; y < S - m; ++y)
            for (int x = l; x < r; ++x) {
                if (x - (r - fold) > y - m) continue; // the cut corner
                bool edge = x == l || x == r - 1 || y == m || y == S - m - 1 || x - (r - fold) == y - m;
                put(x, y, edge ? 0xFF808080u : 0xFFFFFFFFu);
            }
    } else {
        int top = m + S / 8;
        for (int y = top; y < S - m; ++y)
            for (int x = m; x < S - m; ++x) {
                bool edge = x == m || x == S - m - 1 || y == top || y == S - m - 1;
                put(x, y, edge ? 0xFF9C7A1Cu : 0xFFF0C850u);
            }
        for (int y = m; y < top; ++y)
            for (int x = m; x < m + S / 3; ++x) put(x, y, 0xFF9C7A1Cu);
    }
    return px;
}

bool DecodePng(const std::string& File, int Size, std::vector<uint32_t>& Out) {
    TMemoryStream s;
    try {
        s.LoadFromFile(File);
    } catch (const std::exception&) {
        return false;
    }
    s.SetPosition(0);
    GpImage* img = nullptr;
    if (GdipLoadImageFromStream(&s, &img) != Ok || !img) return false;
    UINT w = 0, h = 0;
    GdipGetImageWidth(img, &w);
    GdipGetImageHeight(img, &h);
    bool ok = int(w) == Size && int(h) == Size;
    if (ok) {
        Out.assign(size_t(Size) * Size, 0);
        for (int y = 0; y < Size && ok; ++y)
            for (int x = 0; x < Size && ok; ++x) ok = GdipBitmapGetPixel(img, x, y, &Out[size_t(y) * Size + x]) == Ok;
    }
    GdipDisposeImage(img);
    return ok;
}

class TSysIcons {
public:
    static TSysIcons& Get() {
        static TSysIcons t;
        return t;
    }

    int IndexForType(const std::string& Mime, TDrawn Kind) {
        std::lock_guard<std::mutex> g(FLock);
        return IndexForTypeLocked(Mime, Kind);
    }

    int IndexForExtension(const std::string& FileName) {
        std::string ext = ExtensionKey(FileName);
        std::lock_guard<std::mutex> g(FLock);
        auto it = FByExtension.find(ext);
        if (it != FByExtension.end()) return it->second;
        int index = IndexForTypeLocked(MimeOfLocked(FileName), TDrawn::Page);
        FByExtension.emplace(ext, index);
        return index;
    }

    int OpenFolderIndex() {
        std::lock_guard<std::mutex> g(FLock);
        auto it = FByType.find("\x01open");
        if (it != FByType.end()) return it->second;
        int i = MakeEntry({"folder-open", "folder"}, TDrawn::Folder);
        FByType.emplace("\x01open", i);
        return i;
    }

    int IndexOfNames(const std::vector<std::string>& Names) {
        std::string key = "\x02";
        for (const std::string& n : Names) key += n + ";";
        std::lock_guard<std::mutex> g(FLock);
        auto it = FByType.find(key);
        if (it != FByType.end()) return it->second;
        int i = MakeEntry(Names, TDrawn::Folder);
        FByType.emplace(key, i);
        return i;
    }

    std::string MimeOf(const std::string& FileName) {
        std::lock_guard<std::mutex> g(FLock);
        return MimeOfLocked(FileName);
    }

    std::vector<std::string> NamesOf(const std::string& Mime) {
        std::lock_guard<std::mutex> g(FLock);
        return NamesOfLocked(Mime);
    }

    const TIconEntry* Entry(int Index) {
        std::lock_guard<std::mutex> g(FLock);
        return Index >= 0 && size_t(Index) < FEntries.size() ? FEntries[size_t(Index)].get() : nullptr;
    }

    int Count() {
        std::lock_guard<std::mutex> g(FLock);
        return int(FEntries.size());
    }

private:
    TSysIcons() {
        for (const auto& d : DataDirs()) {
            ReadGlobs(d + "/mime/globs2");
            ReadPairs(d + "/mime/icons", FIcons);
            ReadPairs(d + "/mime/generic-icons", FGenericIcons);
        }
        // Index 0 is the unknown file, as the system's list starts.
        IndexForTypeLocked(kUnknownType, TDrawn::Page);
        IndexForTypeLocked(kFolderType, TDrawn::Folder);
    }

    // "a.TXT" and "b.txt" share one key; a name without a dot keys on itself.
    static std::string ExtensionKey(const std::string& FileName) {
        std::string base = FileName.substr(FileName.find_last_of('/') + 1);
        size_t dot = base.find_last_of('.');
        return LowerCase(dot == std::string::npos ? "\x01" + base : base.substr(dot));
    }

    void ReadGlobs(const std::string& Path) {
        std::ifstream f(Path);
        for (std::string line; std::getline(f, line);) {
            if (line.empty() || line[0] == '#') continue;
            size_t a = line.find(':'), b = line.find(':', a + 1);
            if (a == std::string::npos || b == std::string::npos) continue;
            int weight = std::atoi(line.substr(0, a).c_str());
            std::string mime = line.substr(a + 1, b - a - 1);
            size_t c = line.find(':', b + 1);
            std::string glob = line.substr(b + 1, c == std::string::npos ? std::string::npos : c - b - 1);
            std::string key;
            if (glob.size() > 2 && glob[0] == '*' && glob[1] == '.' &&
                glob.find_first_of("*?[", 1) == std::string::npos)
                key = LowerCase(glob.substr(1));
            else if (glob.find_first_of("*?[") == std::string::npos) key = "\x01" + LowerCase(glob);
            else continue; // patterns beyond a plain extension or name are not needed for icons
            auto it = FGlobs.find(key);
            // The earliest data folder wins; within one, the higher weight.
            if (it == FGlobs.end() || (it->second.Source == Path && weight > it->second.Weight))
                FGlobs[key] = {weight, mime, Path};
            FLongestGlob = std::max(FLongestGlob, key.size());
        }
    }

    static void ReadPairs(const std::string& Path, std::map<std::string, std::string>& Into) {
        std::ifstream f(Path);
        for (std::string line; std::getline(f, line);) {
            size_t a = line.find(':');
            if (a == std::string::npos || line[0] == '#') continue;
            Into.emplace(line.substr(0, a), line.substr(a + 1));
        }
    }

    std::string MimeOfLocked(const std::string& FileName) {
        const std::string base = LowerCase(std::string_view(FileName).substr(FileName.find_last_of('/') + 1));
        auto whole = FGlobs.find("\x01" + base);
        if (whole != FGlobs.end()) return whole->second.Mime;
        // The longest matching extension: "a.tar.gz" before ".gz". No glob is
        // longer than the longest, so a long dotted name is not tried from
        // each of its dots.
        const size_t from = base.size() > FLongestGlob ? base.size() - FLongestGlob : 0;
        for (size_t dot = base.find('.', from); dot != std::string::npos; dot = base.find('.', dot + 1)) {
            auto it = FGlobs.find(base.substr(dot));
            if (it != FGlobs.end()) return it->second.Mime;
        }
        return kUnknownType;
    }

    std::vector<std::string> NamesOfLocked(const std::string& Mime) {
        std::vector<std::string> names;
        auto add = [&](const std::string& N) {
            if (!N.empty() && std::find(names.begin(), names.end(), N) == names.end()) names.push_back(N);
        };
        auto own = FIcons.find(Mime);
        if (own != FIcons.end()) add(own->second);
        std::string dashed = Mime;
        std::replace(dashed.begin(), dashed.end(), '/', '-');
        add(dashed);
        if (Mime == kFolderType) add("folder");
        auto gen = FGenericIcons.find(Mime);
        if (gen != FGenericIcons.end()) add(gen->second);
        else add(Mime.substr(0, Mime.find('/')) + "-x-generic");
        return names;
    }

    int IndexForTypeLocked(const std::string& Mime, TDrawn Kind) {
        auto it = FByType.find(Mime);
        if (it != FByType.end()) return it->second;
        int i = MakeEntry(NamesOfLocked(Mime), Kind);
        FByType.emplace(Mime, i);
        return i;
    }

    std::string FindIconFile(const std::string& Name, int Size) {
        std::string sizeDir = std::to_string(Size) + "x" + std::to_string(Size);
        for (const char* theme : kThemes)
            for (const auto& d : FDataDirs) {
                std::string base = d + "/icons/" + theme + "/" + sizeDir + "/";
                if (!IsDir(base)) continue;
                for (const char* ctx : kContexts) {
                    std::string p = base + ctx + "/" + Name + ".png";
                    if (IsFile(p)) return p;
                }
            }
        return {};
    }

    TIconImage LoadImage(const std::vector<std::string>& Names, int Size, TDrawn Kind, std::string& Found) {
        TIconImage img;
        for (const auto& n : Names) {
            std::string file = FindIconFile(n, Size);
            if (!file.empty() && DecodePng(file, Size, img.Pixels)) {
                img.File = file;
                if (Found.empty()) Found = n;
                return img;
            }
        }
        img.Pixels = DrawnIcon(Kind, Size);
        return img;
    }

    int MakeEntry(const std::vector<std::string>& Names, TDrawn Kind) {
        auto e = std::make_unique<TIconEntry>();
        std::string found;
        e->Small = LoadImage(Names, kSmall, Kind, found);
        e->Large = LoadImage(Names, kLarge, Kind, found);
        e->Name = !found.empty() ? found : (Names.empty() ? std::string() : Names.front());
        FEntries.push_back(std::move(e));
        return int(FEntries.size()) - 1;
    }

    struct TGlob {
        int Weight = 0;
        std::string Mime;
        std::string Source;
    };
    std::mutex FLock;
    std::vector<std::string> FDataDirs = DataDirs();
    std::unordered_map<std::string, TGlob> FGlobs;
    size_t FLongestGlob = 0;
    std::map<std::string, std::string> FIcons, FGenericIcons;
    std::unordered_map<std::string, int> FByExtension, FByType;
    std::vector<std::unique_ptr<TIconEntry>> FEntries;
};

const TIconImage* ImageOf(HIMAGELIST List, int Index) {
    if (List != kSmallList && List != kLargeList) return nullptr;
    const TIconEntry* e = TSysIcons::Get().Entry(Index);
    if (!e) return nullptr;
    return List == kSmallList ? &e->Small : &e->Large;
}

int SizeOf(HIMAGELIST List) { return List == kSmallList ? kSmall : kLarge; }

} // namespace

std::string SysIconMimeType(const std::string& FileName, bool IsFolder) {
    return IsFolder ? kFolderType : TSysIcons::Get().MimeOf(FileName);
}

std::vector<std::string> SysIconNames(const std::string& MimeType) { return TSysIcons::Get().NamesOf(MimeType); }

int SysIconIndexOfNames(const std::vector<std::string>& Names) { return TSysIcons::Get().IndexOfNames(Names); }

std::string SysIconName(int Index) {
    const TIconEntry* e = TSysIcons::Get().Entry(Index);
    return e ? e->Name : std::string();
}

std::string SysIconFile(HIMAGELIST List, int Index) {
    const TIconImage* img = ImageOf(List, Index);
    return img ? img->File : std::string();
}

uintptr_t SHGetFileInfo(const char* Path, DWORD FileAttributes, SHFILEINFO* Info, UINT InfoSize, UINT Flags) {
    if (Info && InfoSize < sizeof(SHFILEINFO)) return 0;
    std::string path = Path ? Path : "";
    HIMAGELIST list = (Flags & SHGFI_SMALLICON) ? kSmallList : kLargeList;
    auto& icons = TSysIcons::Get();
    if (path.empty()) return (Flags & SHGFI_SYSICONINDEX) ? reinterpret_cast<uintptr_t>(list) : 0;
    bool folder;
    if (Flags & SHGFI_USEFILEATTRIBUTES) {
        folder = (FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    } else {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) return 0;
        folder = S_ISDIR(st.st_mode);
    }
    if (!Info) return (Flags & SHGFI_SYSICONINDEX) ? reinterpret_cast<uintptr_t>(list) : 1;
    *Info = SHFILEINFO{};
    std::string mime = folder ? kFolderType : icons.MimeOf(path);
    if (Flags & SHGFI_SYSICONINDEX) {
        if (folder)
            Info->iIcon = (Flags & SHGFI_OPENICON) ? icons.OpenFolderIndex() : icons.IndexForType(mime, TDrawn::Folder);
        else Info->iIcon = icons.IndexForExtension(path);
    }
    if (Flags & SHGFI_ATTRIBUTES) Info->dwAttributes = folder ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
    if (Flags & SHGFI_TYPENAME) std::strncpy(Info->szTypeName, mime.c_str(), sizeof(Info->szTypeName) - 1);
    if (Flags & SHGFI_DISPLAYNAME) {
        std::string base = path.substr(path.find_last_of('/', path.size() > 1 ? path.size() - 2 : 0) + 1);
        std::strncpy(Info->szDisplayName, base.c_str(), sizeof(Info->szDisplayName) - 1);
    }
    return (Flags & SHGFI_SYSICONINDEX) ? reinterpret_cast<uintptr_t>(list) : 1;
}

BOOL ImageList_GetIconSize(HIMAGELIST List, int* CX, int* CY) {
    if (List != kSmallList && List != kLargeList) return false;
    if (CX) *CX = SizeOf(List);
    if (CY) *CY = SizeOf(List);
    return true;
}

int ImageList_GetImageCount(HIMAGELIST List) {
    return (List == kSmallList || List == kLargeList) ? TSysIcons::Get().Count() : 0;
}

bool ImageList_GetPixels(HIMAGELIST List, int Index, std::vector<uint32_t>& Pixels, int& Width, int& Height) {
    const TIconImage* img = ImageOf(List, Index);
    if (!img) return false;
    Pixels = img->Pixels;
    Width = Height = SizeOf(List);
    return true;
}

BOOL ImageList_Draw(HIMAGELIST List, int Index, HDC dc, int X, int Y, UINT Style) {
    const TIconImage* img = ImageOf(List, Index);
    if (!img || !dc) return false;
    int s = SizeOf(List);
    BITMAPINFO bi{};
    bi.bmiHeader.biWidth = s;
    bi.bmiHeader.biHeight = -s;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bmp || !bits) return false;
    auto* out = static_cast<uint32_t*>(bits);
    bool overWhite = (Style & ILD_TRANSPARENT) == 0;
    for (size_t i = 0; i < img->Pixels.size(); ++i) {
        uint32_t c = img->Pixels[i], a = c >> 24;
        uint32_t r = (c >> 16) & 255, g = (c >> 8) & 255, b = c & 255;
        if (overWhite) {
            // Normal drawing puts the icon on the list's background (white).
            r = (r * a + 255 * (255 - a)) / 255, g = (g * a + 255 * (255 - a)) / 255,
            b = (b * a + 255 * (255 - a)) / 255;
            a = 255;
        } else {
            r = r * a / 255, g = g * a / 255, b = b * a / 255;
        }
        out[i] = (a << 24) | (r << 16) | (g << 8) | b;
    }
    HDC src = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(src, bmp);
    BLENDFUNCTION bf;
    bf.AlphaFormat = AC_SRC_ALPHA;
    BOOL ok = AlphaBlend(dc, X, Y, s, s, src, 0, 0, s, s, bf);
    SelectObject(src, old);
    DeleteDC(src);
    DeleteObject(bmp);
    return ok;
}

} // namespace tess
