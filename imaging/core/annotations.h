#pragma once
// Imaging annotation marks of a TIFF page (tag 32932): lines, freehand lines, text
// marks, embedded images and the other mark kinds with their attribute blocks.

#include "platform/sys/wintypes.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tess {

class TIOParamsVals;
class TRDBitmap;

// The screen's pixels per inch, by which text marks scale their font heights.
// The image view's start-up sets them from the screen; 96 until then.
extern int32_t RDScreenDPIX;
extern int32_t RDScreenDPIY;

// The packed DIBs of image marks (a BITMAPINFOHEADER, the colour table, the
// rows bottom up). Their conversions stand above this floor: the library's
// start-up installs them. Until then an image mark loads without its image.
struct TRDAnnotDIBConversion {
    // False when the block does not decode; Bitmap then holds nothing useful.
    bool (*ToBitmap)(const uint8_t* Block, size_t Size, TRDBitmap* Bitmap) = nullptr;
    // The whole image at Dpi x Dpi.
    std::vector<uint8_t> (*FromBitmap)(TRDBitmap* Bitmap, int Dpi) = nullptr;
};
extern TRDAnnotDIBConversion RDAnnotDIBConversion;

// One mark. Of its attributes the library reads only the mark type (offset 0) and
// the font height (the LOGFONT height at offset 48). A copy copies the image.
class TRDImagingObject {
public:
    static constexpr int AttributesSize = 164;
    // The resolution an image mark's DIB is written with.
    static constexpr int ImageDPI = 200;

    TRDImagingObject();
    TRDImagingObject(const TRDImagingObject& Source);
    TRDImagingObject& operator=(const TRDImagingObject& Source);
    ~TRDImagingObject();

    int32_t MarkType() const;
    int32_t FontHeight() const;
    void SetFontHeight(int32_t Height);

    std::array<uint8_t, AttributesSize> Attributes{};
    std::vector<POINT> Points; // lines (mark types 3 and 4)
    std::string Text;          // text marks (7 to 10)
    bool HasText = false;
    std::unique_ptr<TRDBitmap> Image; // image marks (1), read from their DIB; null for none
};

class TRDImagingAnnot {
public:
    explicit TRDImagingAnnot(TIOParamsVals* AParent = nullptr) : Parent(AParent) {}

    int Count() const { return static_cast<int>(Objects.size()); }
    void Clear() { Objects.clear(); }
    void Assign(const TRDImagingAnnot* Source);
    // Adds the marks of a block to the list (which is not emptied first).
    void LoadFromStandardBuffer(const void* Data, int Length);
    // Empty when there is no mark.
    void SaveToStandardBuffer(std::vector<uint8_t>& Buffer) const;

    TIOParamsVals* Parent; // not owned
    std::vector<std::unique_ptr<TRDImagingObject>> Objects;
    bool UserChanged = false;
};

} // namespace tess
