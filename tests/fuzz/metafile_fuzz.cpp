// libFuzzer target over the metafile record readers: the bytes as an enhanced
// or standard metafile (placeable or not) played into a small DIB, and the
// component's import of them at a small size.

#include "imaging/core/bitmap.h"
#include "imaging/iocomponent/rododuzio.h"
#include "imaging/library/startup.h"
#include "platform/classlib/metafile.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/metafile.h"
#include "platform/sys/exception.h"
#include "platform/sys/stream.h"

#include <cstddef>
#include <cstdint>

using namespace tess;

namespace {

struct Target {
    Target() {
        dc = CreateCompatibleDC(nullptr);
        BITMAPINFO info{};
        info.bmiHeader.biWidth = 64;
        info.bmiHeader.biHeight = 48;
        info.bmiHeader.biBitCount = 24;
        void* bits = nullptr;
        SelectObject(dc, CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    }
    HDC dc;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    static Target target;
    static bool started = (RDInitialize(), true);
    (void)started;
    const RECT rect{0, 0, 64, 48};
    if (HENHMETAFILE e = SetEnhMetaFileBits(UINT(Size), Data)) {
        PlayEnhMetaFile(target.dc, e, &rect);
        DeleteEnhMetaFile(e);
    }
    if (HMETAFILE w = SetMetaFileBitsEx(UINT(Size), Data)) {
        PlayMetaFile(target.dc, w);
        PlayMetaFileInRect(target.dc, w, &rect, &rect);
        DeleteMetaFile(w);
    }
    TMemoryStream s;
    s.WriteBuffer(Data, int64_t(Size));
    s.SetPosition(0);
    TMetafile m;
    try {
        m.LoadFromStream(&s);
    } catch (const EInvalidGraphic&) {
        return 0;
    }
    TRododUzIO io(nullptr);
    io.GetRDBitmap()->Allocate(1, 1, rd24RGB);
    io.ImportMetafile(&m, 64, 48, true);
    return 0;
}
