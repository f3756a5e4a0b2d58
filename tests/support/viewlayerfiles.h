#pragma once
// Layers files as the view writes them, and layers files of many tiny layers
// drawn large, for the tests and for the files timed in a fresh process.

#include "imaging/core/bitmap.h"
#include "imaging/view/rododuzview.h"
#include "platform/sys/stream.h"
#include "tests/support/layerbombs.h"

#include <cstdint>
#include <vector>

namespace tess::test {

// The view's layers saved with Encoding (-1 zlib, -2 none, 8 PNG ...).
inline bombs::Bytes LayersSaved(TRododUzView* V, int Encoding) {
    TMemoryStream s;
    V->LayersSaveToStream(&s, Encoding);
    const auto* p = static_cast<const uint8_t*>(s.GetMemory());
    return bombs::Bytes(p, p + s.GetSize());
}

// Fills the view's image and Count - 1 new layers of its size: each white
// with a few black boxes of its own, or a smooth gradient.
inline void DrawBoxesOrGradients(TRododUzView* V, int Count, bool Gradient) {
    const int width = V->GetRDBitmap()->GetWidth(), height = V->GetRDBitmap()->GetHeight();
    for (int i = 0; i < Count; ++i) {
        if (i > 0) {
            V->LayersAdd();
            V->GetRDBitmap()->Allocate(width, height, rd24RGB);
        }
        TRDBitmap* b = V->GetRDBitmap();
        for (int y = 0; y < height; ++y) {
            uint8_t* row = b->GetScanline(y);
            for (int x = 0; x < width; ++x) {
                const bool box = !Gradient && x / 40 % 7 == i % 7 && y / 40 % 5 == i % 5;
                const uint8_t g = Gradient ? uint8_t(x * 255 / width) : box ? 0 : 255;
                row[3 * x] = g, row[3 * x + 1] = Gradient ? uint8_t(y * 255 / height) : g;
                row[3 * x + 2] = Gradient ? uint8_t(i * 40) : g;
            }
        }
    }
}

// A layers file of a picture and Count layers of 2 x 2, each drawn at Side x Side.
inline bombs::Bytes StretchedTinyLayers(size_t Count, int Side) {
    std::vector<bombs::LayerRecord> records(Count + 1, bombs::LayerRecord{0, 0, Side, Side});
    records[0] = bombs::LayerRecord{};
    std::vector<size_t> order;
    std::vector<bombs::Bytes> images = {bombs::DeflatedRawRecord(uint32_t(Side), uint32_t(Side), rd24RGB)};
    for (size_t i = 0; i <= Count; ++i) order.push_back(i);
    const bombs::Bytes tiny = bombs::DeflatedRawRecord(2, 2, rd24RGB);
    for (size_t i = 0; i < Count; ++i) images.push_back(tiny);
    return bombs::LayersFileOf(-1, records, order, images);
}

// A layers file, as the view writes it, of the view's picture and Count
// lenses of 8 x 8 drawn at Width x Height.
inline bombs::Bytes Lenses(TRododUzView* V, int Count, int Width, int Height) {
    for (int i = 0; i < Count; ++i) {
        V->LayersAdd();
        V->GetRDBitmap()->Allocate(8, 8, rd24RGB);
        TRDLayer* l = V->CurrentLayer();
        l->Magnify.Enabled = true;
        l->Magnify.Rate = 2;
        l->Width = Width, l->Height = Height;
    }
    return LayersSaved(V, -1);
}

} // namespace tess::test
