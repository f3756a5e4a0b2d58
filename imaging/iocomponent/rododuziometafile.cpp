// Metafiles through the component: the records played into a 24-bit DIB on
// the background colour, copied into the image, and played once more on a key
// colour for the alpha channel.

#include "imaging/core/bitmap.h"
#include "imaging/core/dibbitmap.h"
#include "imaging/core/streams.h"
#include "imaging/io/iosettings.h"
#include "imaging/iocomponent/rododuzio.h"
#include "imaging/iocomponent/rododuziosteps.h"
#include "platform/classlib/colors.h"
#include "platform/classlib/metafile.h"
#include "platform/sys/exception.h"
#include "platform/sys/scopeguard.h"
#include "platform/sys/stream.h"

#include <algorithm>
#include <memory>

namespace tess {

namespace {

// What the records leave of this colour is transparent.
constexpr COLORREF kAlphaKey = RGB(3, 2, 1);
// One record of a few bytes can fill the whole picture; the data rule still
// keeps a file of a few bytes from asking for the largest raster.
constexpr int64_t kMetafilePixelsPerByte = 65536;

// The size the caller's width and height ask for (a negative side follows the
// picture's proportions); 0 on a side when there is no picture.
void AskedSize(const TMetafile& M, int32_t Width, int32_t Height, int64_t& W, int64_t& H) {
    const int64_t mw = M.GetWidth(), mh = M.GetHeight();
    if (Width >= 0 && Height >= 0) {
        W = Width;
        H = Height;
    } else if (Width < 0 && Height >= 0) {
        H = Height;
        W = mh > 0 ? Height * mw / mh : 0;
    } else if (Height < 0 && Width >= 0) {
        W = Width;
        H = mw > 0 ? mh * Width / mw : 0;
    } else {
        W = mw;
        H = mh;
    }
}

// Fills the DIB with Colour and plays the records over all of it.
bool DrawOn(TRDDibbitmap& Dib, const TMetafile& M, COLORREF Colour) {
    const RECT all{0, 0, int(Dib.Width), int(Dib.Height)};
    HBRUSH brush = CreateSolidBrush(Colour);
    FillRect(Dib.DC, &all, brush);
    DeleteObject(brush);
    return M.Play(Dib.DC, all);
}

} // namespace

void TRododUzIO::ImportMetafile(TMetafile* Metafile, int32_t Width, int32_t Height, bool WithAlpha) {
    Aborting = false;
    if (!Metafile || Width == 0 || Height == 0 || !MakeConsistentBitmap()) return;
    Params->ClearMetadata();
    int64_t w = 0, h = 0;
    AskedSize(*Metafile, Width, Height, w, h);
    if (w <= 0 || h <= 0) {
        Aborting = true;
        return;
    }
    const int64_t limit = std::max<int64_t>(RDMetafileMaxSize, 1);
    if (w > limit || h > limit) {
        // The smaller side keeps at least one pixel.
        if (w >= h) {
            h = std::max<int64_t>(1, h * limit / w);
            w = limit;
        } else {
            w = std::max<int64_t>(1, w * limit / h);
            h = limit;
        }
    }
    if (!RDImageSizeAllowed(w, h) ||
        !RDImageDataAllowed(w * h, int64_t(Metafile->GetByteCount()), kMetafilePixelsPerByte)) {
        Aborting = true;
        return;
    }
    TRDDibbitmap dib;
    if (!dib.AllocateBits(int(w), int(h), 24) || !DrawOn(dib, *Metafile, COLORREF(ColorToRGB(GetBackground())))) {
        Aborting = true;
        return;
    }
    Params->FILENAME.clear();
    Params->FILETYPE = Metafile->GetEnhanced() ? 10 : 9;
    Params->BITSPERSAMPLE = 8;
    Params->SAMPLESPERPIXEL = 3;
    Params->WIDTH = int32_t(w);
    Params->HEIGHT = int32_t(h);
    Params->DPIX = RDDefaultDPIX;
    Params->DPIY = RDDefaultDPIY;
    Params->ColorMap.clear();
    Params->COLORMAPCOUNT = 0;
    UpdateViewDPI();
    RDBitmap->CopyFromTDibBitmap(&dib);
    dib.FreeBits();
    RDBitmap->RemoveAlphaChannel(false, clWhite);
    if (WithAlpha) {
        TRDDibbitmap keyed;
        if (keyed.AllocateBits(int(w), int(h), 24) && DrawOn(keyed, *Metafile, kAlphaKey)) {
            TRDBitmap* alpha = RDBitmap->GetAlphaChannel();
            for (int y = 0; y < int(h); ++y) {
                const uint8_t* px = keyed.GetScanline(y);
                uint8_t* a = alpha->GetScanline(y);
                for (int x = 0; x < int(w); ++x, px += 3)
                    a[x] =
                        px[0] == GetBValue(kAlphaKey) && px[1] == GetGValue(kAlphaKey) && px[2] == GetRValue(kAlphaKey)
                            ? 0
                            : 255;
            }
            RDBitmap->SyncFull();
        }
    }
    Update();
}

void TRododUzIO::ImportMetafileFromFile(const std::wstring& FileName, int32_t Width, int32_t Height, bool WithAlpha) {
    if (HandOver(
            [this, FileName, Width, Height, WithAlpha] { ImportMetafileFromFile(FileName, Width, Height, WithAlpha); }))
        return;
    TScopeGuard finish([this] { DoFinishWork(); });
    TMetafile metafile;
    Aborting = true; // until the metafile is read
    {
        TRDWideFileStream stream(FileName, kRDIOOpenRead);
        try {
            metafile.LoadFromStream(&stream);
        } catch (const EInvalidGraphic& e) {
            // Content that is no metafile fails the load like any other reader's.
            Aborting = true;
            FLoadFailReason = e.Message;
            return;
        }
    }
    ImportMetafile(&metafile, Width, Height, WithAlpha);
    Params->FILENAME = FileName;
}

} // namespace tess
