#pragma once
// Files the main window's view is shown in its tests: a layers file of
// 3000 x 2000 and a layers-and-objects file of 1200 x 800, written by the
// library's own writers, and a picture in one colour.

#include "imaging/core/bitmap.h"
#include "imaging/iocomponent/rododuzio.h"
#include "imaging/vector/rododuzvect.h"
#include "imaging/view/layer.h"
#include "imaging/view/rododuzview.h"
#include "platform/sys/stream.h"
#include "platform/sys/sysutils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace tess::test {

// The base layer's gradient: red across, green down, blue 60.
inline TRGB LayersGradientAt(int X, int Y) { return TRGB{60, uint8_t(Y * 255 / 1999), uint8_t(X * 255 / 2999)}; }
inline const TRGB kLayerGreen{0, 200, 0};

// A gradient base of 3000 x 2000 and a green 600 x 400 layer at (2000, 1200).
inline void WriteLayersFile(const std::string& Path) {
    TRododUzView writer(nullptr);
    TRDBitmap* base = writer.GetRDBitmap();
    ASSERT_TRUE(base->Allocate(3000, 2000, rd24RGB));
    for (int y = 0; y < 2000; ++y)
        for (int x = 0; x < 3000; ++x) base->SetPixel24(x, y, LayersGradientAt(x, y));
    writer.LayersAdd();
    TRDBitmap* top = writer.GetRDBitmap();
    ASSERT_TRUE(top->Allocate(600, 400, rd24RGB));
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 600; ++x) top->SetPixel24(x, y, kLayerGreen);
    writer.CurrentLayer()->PosX = 2000;
    writer.CurrentLayer()->PosY = 1200;
    TFileStream out(Path, fmCreate);
    writer.LayersSaveToStream(&out, -1);
}

// One 1200 x 800 layer in kAllLayerColour and a red box over (100, 100) - (499, 299).
inline const TRGB kAllLayerColour{220, 60, 30}; // B, G, R
inline const TRGB kAllBoxColour{0, 0, 255};
inline void WriteAllFile(const std::string& Path) {
    TRododUzVect writer(nullptr);
    TRDBitmap* b = writer.GetRDBitmap();
    ASSERT_TRUE(b->Allocate(1200, 800, rd24RGB));
    for (int y = 0; y < 800; ++y)
        for (int x = 0; x < 1200; ++x) b->SetPixel24(x, y, kAllLayerColour);
    TRDVectObject box;
    box.Kind = vokBox;
    box.X1 = 100, box.Y1 = 100, box.X2 = 499, box.Y2 = 299;
    box.PenColor = box.BrushColor = 0x0000FF;
    box.BrushStyle = bsSolid;
    writer.AddObjectRecord(box);
    TFileStream out(Path, fmCreate);
    writer.SaveToStreamAll(&out, -1);
}

// A picture of W x H in one colour, written by the library (its type by its extension).
inline void WriteSolidPicture(const std::string& Path, int W, int H, TRGB Colour) {
    TRododUzIO io(nullptr);
    TRDBitmap* b = io.GetRDBitmap();
    ASSERT_TRUE(b->Allocate(W, H, rd24RGB));
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) b->SetPixel24(x, y, Colour);
    io.SaveToFile(UTF8Decode(Path));
    ASSERT_FALSE(io.Aborting);
}

inline bool NearColour(TRGB A, TRGB B, int Tolerance) {
    return std::abs(A.R - B.R) <= Tolerance && std::abs(A.G - B.G) <= Tolerance && std::abs(A.B - B.B) <= Tolerance;
}

inline std::string ColourText(TRGB C) {
    return std::to_string(C.R) + "," + std::to_string(C.G) + "," + std::to_string(C.B);
}

} // namespace tess::test
