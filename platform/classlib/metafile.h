#pragma once
// A Windows metafile as a graphic: the file's bytes kept under a metafile
// handle, its size in pixels at 96 dpi, drawn by playing its records into a
// rectangle of a canvas.
//
// Enhanced files take their size from their frame, placeable standard files
// from their box and units per inch, other standard files from the window
// their records set. Loading raises EInvalidGraphic for bytes that are none
// of these; a file that loads may still hold damaged records, which Play
// reports.

#include "platform/classlib/graphics.h"
#include "platform/gdi/metafile.h"

#include <cstdint>
#include <vector>

namespace tess {

class TMetafile : public TGraphic {
public:
    TMetafile() = default;
    ~TMetafile() override;
    TMetafile(const TMetafile&) = delete;
    TMetafile& operator=(const TMetafile&) = delete;
    std::unique_ptr<TGraphic> NewSameClass() const override { return std::make_unique<TMetafile>(); }
    void Assign(TPersistent* Source) override;

    void Draw(TCanvas* ACanvas, const TRect& Rect) override;
    // Plays the records so that the picture fills Rect; false when a record is damaged.
    bool Play(HDC DC, const TRect& Rect) const;
    bool GetEmpty() const override { return !FEnh && !FWmf; }
    int GetWidth() const override { return FWidth; }
    int GetHeight() const override { return FHeight; }
    // The size the picture is drawn at by default; the records are unchanged.
    void SetWidth(int Value) override;
    void SetHeight(int Value) override;
    bool GetEnhanced() const { return FEnh != nullptr; }
    // The picture's size in 0.01 mm.
    int GetMMWidth() const;
    int GetMMHeight() const;

    void LoadFromStream(TStream* Stream) override;
    // Writes the bytes as loaded (a placeable header stays in front).
    void SaveToStream(TStream* Stream) override;
    void Clear();
    // Bytes of the file as loaded.
    size_t GetByteCount() const { return FBytes.size(); }

private:
    HENHMETAFILE FEnh = nullptr;
    HMETAFILE FWmf = nullptr;
    std::vector<uint8_t> FBytes; // as loaded
    RECT FPicture{};             // a standard file's window in its logical units
    int FWidth = 0, FHeight = 0;
};

} // namespace tess
