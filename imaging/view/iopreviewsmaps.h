#pragma once
// What the save-parameters preview dialog's controls mean: the colour items
// of each page as (samples per pixel, bits per sample) and back, the TIFF
// compression items, the page bits and the word numbers of the captions.
// Plain data and lookups, so they are tested without a window.

#include <cstdint>
#include <span>

namespace tess {

enum class TIOPreviewColourList : uint8_t { TIFFFull, TIFFSimple, GIF, BMP, PCX, PNGTGA };

struct TIOColourItem {
    const char* Text;
    int Samples, Bits;
};

// The items of a colour list, in the order shown.
std::span<const TIOColourItem> RDPreviewColourItems(TIOPreviewColourList List);
// The item for the parameters' samples and bits; -1 leaves the selection as it is.
int RDPreviewColourIndex(TIOPreviewColourList List, int Samples, int Bits);

// TIFF compression items: "UNCOMPRESSED" .. "G4FAX" (values 0..4), "LZW"
// only when offered, then "JPEG", "PACKBITS", "ZIP".
int CompressionToIndex(int Compression, bool LZWAvailable);
int IndexToCompression(int Index, bool LZWAvailable);

// Page set bits (also the registry's dialog-page bits).
constexpr uint16_t ioppAll = 1, ioppCurrentType = 2, ioppJPEG = 4, ioppTIFF = 8, ioppGIF = 16, ioppBMP = 32,
                   ioppPCX = 64, ioppPNG = 128, ioppTGA = 256, ioppJ2000 = 512;
// The page bit of a file type; 0 for a type without a page.
uint16_t RDPreviewPageOfFileType(int FileType);
// Pages with the current type's page added when asked for; false in Shown
// when that leaves only the request itself (nothing to show).
uint16_t RDPreviewResolvePages(uint16_t Pages, int FileType, bool& Shown);

// Caption words: the control and its word number, and whether ":" follows.
struct TIOPreviewWord {
    const char* Control;
    uint8_t Word;
    bool Colon;
};
std::span<const TIOPreviewWord> RDPreviewWords();

} // namespace tess
