#include "imaging/view/iopreviewsmaps.h"

namespace tess {
namespace {

constexpr TIOColourItem TIFFFull[] = {{"B/W", 1, 1}, {"16", 1, 4}, {"256", 1, 8}, {"65536", 1, 16}, {"16M", 3, 8}};
constexpr TIOColourItem TIFFSimple[] = {{"2", 1, 1}, {"16", 1, 4}, {"256", 1, 8}, {"16777216", 3, 8}};
constexpr TIOColourItem GIF[] = {{"B/W", 1, 1}, {"4", 1, 2},  {"8", 1, 3},   {"16", 1, 4},
                                 {"32", 1, 5},  {"64", 1, 6}, {"128", 1, 7}, {"256", 1, 8}};
// The 32-bit choice carries a fourth sample, so it comes back as itself.
constexpr TIOColourItem BMP[] = {{"B/W", 1, 1}, {"16", 1, 4}, {"256", 1, 8}, {"16M", 3, 8}, {"16M (32bit)", 4, 8}};
constexpr TIOColourItem PCX[] = {{"B/W", 1, 1}, {"16", 1, 4}, {"256", 1, 8}, {"16M", 3, 8}};
constexpr TIOColourItem PNGTGA[] = {{"B/W", 1, 1}, {"256", 1, 8}, {"16M", 3, 8}};

constexpr TIOPreviewWord Words[] = {
    {"Form", 37, false},
    {"Label1", 1, false},
    {"Label2", 2, false},
    {"Button1", 3, false},
    {"Button2", 4, false},
    {"Button3", 0, false},
    {"chkLockPreview", 5, false},
    {"Button4", 120, false},
    {"Quality", 38, true},
    {"DCTMethod", 39, true},
    {"Smoothing", 40, true},
    {"Photometric", 49, true},
    {"CheckBox2", 42, false},
    {"OriginalSize", 43, true},
    {"CompressedSize", 44, true},
    {"Advanced", 45, false},
    {"DocumentInfo", 50, false},
    {"CheckBox3", 46, false},
    {"Rate", 123, true},
    {"Compression", 47, true},
    {"CheckBox1", 47, true},
    {"ImageIndex", 48, true},
    {"Name", 51, true},
    {"Description", 52, true},
    {"PageName", 53, true},
    {"PageNumber", 54, true},
    {"Of", 55, false},
    {"HorizPosition", 56, true},
    {"VertPosition", 57, true},
    {"Colours", 58, true},
    {"CheckBox4", 59, true},
    {"TranspColour", 60, true},
    {"CheckBox5", 61, true},
    {"Background", 62, true},
    {"GIFHorizPosition", 63, true},
    {"GIFVertPosition", 64, true},
    {"Delay", 65, true},
    {"PNGFilter", 66, true},
    {"CheckBox6", 61, false},
};

} // namespace

std::span<const TIOColourItem> RDPreviewColourItems(TIOPreviewColourList List) {
    switch (List) {
    case TIOPreviewColourList::TIFFFull: return TIFFFull;
    case TIOPreviewColourList::TIFFSimple: return TIFFSimple;
    case TIOPreviewColourList::GIF: return GIF;
    case TIOPreviewColourList::BMP: return BMP;
    case TIOPreviewColourList::PCX: return PCX;
    case TIOPreviewColourList::PNGTGA: return PNGTGA;
    }
    return {};
}

int RDPreviewColourIndex(TIOPreviewColourList List, int Samples, int Bits) {
    switch (List) {
    case TIOPreviewColourList::TIFFFull:
    case TIOPreviewColourList::TIFFSimple: {
        bool full = List == TIOPreviewColourList::TIFFFull;
        if (Samples == 1) {
            if (Bits == 1) return 0;
            if (Bits >= 2 && Bits <= 4) return 1;
            if (Bits >= 5 && Bits <= 8) return 2;
            if (Bits == 16 && full) return 3;
        }
        if (Samples == 3 && Bits == 8) return full ? 4 : 3;
        return -1;
    }
    case TIOPreviewColourList::GIF: return Bits >= 1 && Bits <= 8 ? Bits - 1 : -1;
    case TIOPreviewColourList::BMP:
    case TIOPreviewColourList::PCX:
        if (Samples == 1) return Bits == 1 ? 0 : (Bits == 4 ? 1 : (Bits == 8 ? 2 : -1));
        if (List == TIOPreviewColourList::PCX) return Samples == 3 ? 3 : -1;
        if (Samples == 3 && (Bits == 5 || Bits == 8)) return 3;
        if (Samples == 4 && Bits == 8) return 4;
        return -1;
    case TIOPreviewColourList::PNGTGA: return Samples == 1 ? (Bits == 1 ? 0 : 1) : 2;
    }
    return -1;
}

// Values without an item (6, 10, LZW when it is not offered, anything else)
// show as uncompressed rather than as some other compression.
int CompressionToIndex(int Compression, bool LZWAvailable) {
    if (Compression >= 0 && Compression <= 4) return Compression;
    const int after = LZWAvailable ? 6 : 5;
    switch (Compression) {
    case 5: return LZWAvailable ? 5 : 0;
    case 7: return after;
    case 8: return after + 1;
    case 9: return after + 2;
    default: return 0;
    }
}

int IndexToCompression(int Index, bool LZWAvailable) {
    if (Index < 0) return 0;
    if (Index <= 4) return Index;
    if (LZWAvailable) {
        constexpr int values[] = {5, 7, 8, 9};
        return Index <= 8 ? values[Index - 5] : 0;
    }
    constexpr int values[] = {7, 8, 9};
    return Index <= 7 ? values[Index - 5] : 0;
}

uint16_t RDPreviewPageOfFileType(int FileType) {
    switch (FileType) {
    case 1: return ioppTIFF;
    case 2: return ioppGIF;
    case 3: return ioppJPEG;
    case 4: return ioppPCX;
    case 5: return ioppBMP;
    case 8: return ioppPNG;
    case 11: return ioppTGA;
    case 13:
    case 14: return ioppJ2000;
    default: return 0;
    }
}

uint16_t RDPreviewResolvePages(uint16_t Pages, int FileType, bool& Shown) {
    if (Pages & ioppCurrentType) Pages = uint16_t(Pages | RDPreviewPageOfFileType(FileType));
    Shown = Pages != ioppCurrentType;
    return Pages;
}

std::span<const TIOPreviewWord> RDPreviewWords() { return Words; }

} // namespace tess
