#pragma once
// The library's own objects file of one bitmap object as large as the pixel
// limit allows: a white 8000 x 8000 picture with a black box at rows Unit to
// 4 Unit, columns Unit to 6 Unit.

#include "imaging/core/bitmap.h"
#include "imaging/library/startup.h"
#include "imaging/vector/rododuzvect.h"
#include "platform/sys/stream.h"
#include "tests/support/processfigures.h"
#include "tests/support/repeatshapes.h"

#include <string>

namespace tess::test {

constexpr int kBigSide = 8000, kBigUnit = 500;

// Written as a vector view writes it, in a child, so that the test's process
// never holds the pictures.
inline bool WriteBigBitmapObjectFile(const std::string& Path) {
    struct Done {
        bool Ok;
    };
    return RunInChild<Done>([&] {
               RDInitialize();
               TRododUzVect v(nullptr);
               if (!v.GetRDBitmap()->Allocate(kBigSide, kBigSide, rd24RGB)) return Done{false};
               v.GetRDBitmap()->Fill(double(0xFFFFFF));
               {
                   TRDBitmap drawing(kBigSide, kBigSide, rd24RGB);
                   drawing.Fill(double(0xFFFFFF));
                   for (int y = kBigUnit; y < 4 * kBigUnit; ++y)
                       for (int x = kBigUnit; x < 6 * kBigUnit; ++x) drawing.SetPixel24(x, y, TRGB{});
                   v.SetObjBitmap(v.AddObjectRecord(shapes::BitmapObject(-1, kBigSide)), &drawing);
               }
               TFileStream out(Path, fmCreate);
               v.SaveToStreamRDV(&out);
               return Done{true};
           })
        .Ok;
}

} // namespace tess::test
