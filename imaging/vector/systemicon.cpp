#include "imaging/vector/systemicon.h"

#include "imaging/core/constanttext.h"
#include "platform/shell/sysicons.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace tess {

namespace {

struct TSystemIcon {
    TRDFixedText<8> Number;
    TRDFixedText<20> Name;
    TRDFixedText<28> ThemeName;
};

// The system icon numbers and the theme icons that show the same thing.
constexpr TSystemIcon kSystemIcons[] = {
    {"32512", "IDI_APPLICATION", "application-x-executable"},
    {"32513", "IDI_HAND", "dialog-error"},
    {"32513", "IDI_ERROR", "dialog-error"},
    {"32514", "IDI_QUESTION", "dialog-question"},
    {"32515", "IDI_EXCLAMATION", "dialog-warning"},
    {"32515", "IDI_WARNING", "dialog-warning"},
    {"32516", "IDI_ASTERISK", "dialog-information"},
    {"32516", "IDI_INFORMATION", "dialog-information"},
    {"32517", "IDI_WINLOGO", "start-here"},
};

std::string ThemeName(const std::string& IconName) {
    for (const TSystemIcon& i : kSystemIcons)
        if (IconName == i.Number.View() || IconName == i.Name.View()) return std::string(i.ThemeName.View());
    return IconName;
}

} // namespace

std::unique_ptr<TRDBitmap> RDDrawSystemIcon(const std::string& IconName, int Width, int Height) {
    const int w = Width <= 0 ? 32 : std::min(Width, 1024), h = Height <= 0 ? 32 : std::min(Height, 1024);
    const std::string name = ThemeName(IconName);
    // The themes may hold only the symbolic variant at the list's size.
    const int index = SysIconIndexOfNames({name, name + "-symbolic.symbolic"});
    SHFILEINFO info;
    auto* list = reinterpret_cast<HIMAGELIST>(SHGetFileInfo("", 0, &info, sizeof(info), SHGFI_SYSICONINDEX));
    std::vector<uint32_t> argb;
    int iw = 0, ih = 0;
    auto icon = std::make_unique<TRDBitmap>();
    if (!ImageList_GetPixels(list, index, argb, iw, ih) || iw <= 0 || ih <= 0) {
        if (!icon->Allocate(w, h, rd24RGB)) return nullptr;
        icon->Fill(double(0xFFFFFF));
        return icon;
    }
    // Over white at the icon's own size, then to the size asked for.
    if (!icon->Allocate(iw, ih, rd24RGB)) return nullptr;
    for (int y = 0; y < ih; ++y) {
        uint8_t* row = icon->GetScanline(y);
        for (int x = 0; x < iw; ++x) {
            const uint32_t p = argb[size_t(y) * iw + x];
            const uint32_t a = p >> 24;
            for (int c = 0; c < 3; ++c) {
                const uint32_t v = p >> (8 * c) & 0xFF; // B, G, R
                row[3 * x + c] = uint8_t((v * a + 255 * (255 - a) + 127) / 255);
            }
        }
    }
    if (iw == w && ih == h) return icon;
    auto sized = std::make_unique<TRDBitmap>();
    if (!sized->Allocate(w, h, rd24RGB)) return nullptr;
    icon->StretchRectTo(sized.get(), 0, 0, w, h, 0, 0, iw, ih, rfTriangle, 255);
    return sized;
}

} // namespace tess
