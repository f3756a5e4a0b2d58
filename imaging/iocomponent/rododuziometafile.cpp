// Metafiles through the component: the records played once into a 24-bit DIB
// on the background colour, copied into the image; the pixels the playback
// wrote make the alpha channel. The raster is the size asked for, within the
// side and pixel limits; one record of a few bytes can fill any raster, so it
// is the playback's work, paid to the load's meter where the drawing layer
// writes pixels, that a file's records must stay within, not its bytes.

#include "imaging/core/bitmap.h"
#include "imaging/core/dibbitmap.h"
#include "imaging/core/loadmeter.h"
#include "imaging/core/streams.h"
#include "imaging/io/iosettings.h"
#include "imaging/iocomponent/rododuzio.h"
#include "imaging/iocomponent/rododuziosteps.h"
#include "platform/classlib/colors.h"
#include "platform/classlib/metafile.h"
#include "platform/gdi/metafile.h"
#include "platform/sys/exception.h"
#include "platform/sys/scopeguard.h"
#include "platform/sys/stream.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace tess {

namespace {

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

// Fills the DIB with Colour and plays the records over all of it; Cover, when
// given (a bit a pixel, CoverStride bytes a row, top-down), gets the bits of
// the pixels the records wrote.
bool DrawOn(TRDDibbitmap& Dib, const TMetafile& M, COLORREF Colour, uint8_t* Cover, int CoverStride) {
    const RECT all{0, 0, int(Dib.Width), int(Dib.Height)};
    HBRUSH brush = CreateSolidBrush(Colour);
    FillRect(Dib.DC, &all, brush);
    DeleteObject(brush);
    if (Cover) SetBitmapCoverage(Dib.DIBSection, Cover, CoverStride);
    const bool played = M.Play(Dib.DC, all);
    SetBitmapCoverage(Dib.DIBSection, nullptr, 0);
    return played;
}

// Sets Dib over the rows of a new W x H 24-bit image in Image when they make
// one bottom-up block of DIB rows in memory, as Target's would be kept (the
// image moves to it whole; not into a class-library bitmap, which keeps its
// own); false, with Image empty, otherwise.
bool DrawInto(TRDBitmap& Image, TRDBitmap* Target, int W, int H, TRDDibbitmap& Dib) {
    if (Target->GetLocation() == rdTBitmap) return false;
    // The settings that go with the image when it moves, and those deciding
    // where its rows are kept, as the target has them.
    Image.SetBitAlignment(Target->GetBitAlignment());
    Image.MonoMethod = Target->MonoMethod;
    Image.AllocatorKind = Target->AllocatorKind;
    Image.FileThreshold = Target->FileThreshold;
    const int64_t rowLength = RDBitmapRowLen(W, 24, 32);
    const bool block = Image.Allocate(W, H, rd24RGB) && Image.GetLocation() == rdMemory &&
                       Image.GetFragmentCount() == 0 && Image.GetRowLen() == rowLength &&
                       Image.GetScanline(0) == Image.GetScanline(H - 1) + rowLength * (H - 1);
    if (block && Dib.AllocateBits(W, H, 24, Image.GetScanline(H - 1))) return true;
    Image.FreeImage(true);
    return false;
}

} // namespace

void TRododUzIO::ImportMetafile(TMetafile* Metafile, int32_t Width, int32_t Height, bool WithAlpha) {
    // A load of its own when called alone: its drawing is bounded by the load's meter.
    GuardedLoad([&] {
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
        // Past the pixel limit the picture is refused, not drawn smaller: a
        // raster of another size than asked is no success.
        if (!RDImageSizeAllowed(w, h)) {
            Aborting = true;
            FLoadFailReason = "the metafile's picture is larger than the pixel limit allows";
            return;
        }
        // Drawn straight into the rows of a new image when they lie as a DIB's do,
        // handed over only when the playback succeeds: one raster, not a second
        // for a copy. Other storage takes a copy of a DIB of its own.
        TRDLoadDrawing drawn; // its size is the caller's, not its data's
        TRDBitmap direct;
        TRDDibbitmap dib;
        std::vector<uint8_t> cover;
        if (!DrawInto(direct, RDBitmap, int(w), int(h), dib) && !dib.AllocateBits(int(w), int(h), 24)) {
            Aborting = true;
            FLoadFailReason = "no memory for the metafile's picture";
            return;
        }
        const size_t coverStride = (size_t(w) + 7) / 8;
        if (WithAlpha) cover.assign(coverStride * size_t(h), 0);
        if (!DrawOn(dib, *Metafile, COLORREF(ColorToRGB(GetBackground())), WithAlpha ? cover.data() : nullptr,
                    int(coverStride))) {
            // A damaged record, or more work than the drawing layer allows.
            Aborting = true;
            FLoadFailReason = GetLastMetaPlayFailure() == TMetaPlayFailure::TooMuchWork
                                  ? "the metafile's records ask for more drawing than its picture allows"
                                  : "the metafile's records could not be played";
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
        if (direct.IsEmpty()) {
            RDBitmap->CopyFromTDibBitmap(&dib);
            dib.FreeBits();
        } else {
            dib.FreeBits();
            direct.TransferImageTo(RDBitmap);
        }
        RDBitmap->RemoveAlphaChannel(false, clWhite);
        if (WithAlpha) {
            // What the records drew is opaque, the rest transparent.
            TRDBitmap* alpha = RDBitmap->GetAlphaChannel();
            // A channel the meter refused has no rows to write.
            if (!alpha || alpha->GetWidth() != int(w) || alpha->GetHeight() != int(h)) {
                Aborting = true;
                FLoadFailReason = RDLoadRefused() ? RDLoadRefusal() : "the metafile's alpha channel was not allocated";
                RDBitmap->FreeImage(true);
                return;
            }
            for (int y = 0; y < int(h); ++y) {
                const uint8_t* bits = cover.data() + size_t(y) * coverStride;
                uint8_t* a = alpha->GetScanline(y);
                for (int x = 0; x < int(w); ++x) a[x] = bits[x >> 3] & (0x80 >> (x & 7)) ? 255 : 0;
            }
            RDBitmap->SyncFull();
        }
        Update();
    });
}

void TRododUzIO::ImportMetafileFromFile(const std::wstring& FileName, int32_t Width, int32_t Height, bool WithAlpha) {
    if (HandOver(
            [this, FileName, Width, Height, WithAlpha] { ImportMetafileFromFile(FileName, Width, Height, WithAlpha); }))
        return;
    TRDLoadScope whole; // the file's bytes count in the drawing's budget
    TScopeGuard finish([this] { DoFinishWork(); });
    TMetafile metafile;
    Aborting = true; // until the metafile is read
    {
        TRDWideFileStream stream(FileName, kRDIOOpenRead);
        RDLoadInput(stream.GetSize());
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
