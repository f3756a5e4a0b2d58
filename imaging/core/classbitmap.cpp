// TRDBitmap rows kept in a class-library bitmap, so that its canvas draws
// straight into the image and other code can be handed a TBitmap.

#include "imaging/core/bitmap.h"
#include "imaging/core/colorreduction.h"
#include "imaging/core/dibbitmap.h"
#include "imaging/core/flips.h"
#include "imaging/core/loadmeter.h"
#include "imaging/core/pixelcolor.h"
#include "platform/classlib/graphics.h"
#include "platform/sys/exception.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace tess {

namespace {

// The class-library format that holds Format; refused formats raise.
TPixelFormat ClassFormatFor(TRDPixelFormat Format) {
    switch (Format) {
    case rd1g: return pf1bit;
    case rd8p:
    case rd8g:
    case rd16g: return pf8bit;
    case rd24RGB: return pf24bit;
    case rd32RGB: return pf32bit;
    case rd32f:
        throw Exception("rd32f pixel format not allowed when Location=rdTBitmap Please set "
                        "TRododUzView.LegacyBitmap=false.");
    case rdCMYK:
        throw Exception("rdCMYK pixel format not allowed when Location=rdTBitmap. Please set "
                        "TRododUzView.LegacyBitmap=false.");
    case rdRGB48:
        throw Exception("rdRGB48 pixel format not allowed when Location=rdTBitmap Please set "
                        "TRododUzView.LegacyBitmap=false.");
    case rdCIELab:
        throw Exception("rdCIELab pixel format not allowed when Location=rdTBitmap Please set "
                        "TRododUzView.LegacyBitmap=false.");
    default: throw Exception("Invalid pixel format");
    }
}

bool IsHeldDirectly(TPixelFormat Format) {
    return Format == pf1bit || Format == pf8bit || Format == pf24bit || Format == pf32bit;
}

} // namespace

// ---- storage

bool TRDBitmap::AllocateClassStorage() {
    uint64_t total = uint64_t(std::max<int64_t>(RDGetMemory(false), 0));
    if (total != 0 && uint64_t(RowLength) * uint64_t(Height) > total) return false;
    if (!ClassBitmap) {
        FOwnClassBitmap.reset(new (std::nothrow) TBitmap);
        ClassBitmap = FOwnClassBitmap.get();
        if (!ClassBitmap) return false;
    }
    try {
        TPixelFormat format = ClassFormatFor(PixelFormat);
        ClassBitmap->SetSize(1, 1);
        ClassBitmap->SetPixelFormat(pfDevice);
        ClassBitmap->SetPixelFormat(format);
        if (PixelFormat == rd16g) PixelFormat = rd8g;
        BitsPerPixel = RDFormatBitsPerPixel[PixelFormat];
        ChannelsPerPixel = RDFormatChannelsPerPixel[PixelFormat];
        // The class library fills a new bitmap white, a row copied to the others.
        if (!RDLoadWorkAllowed(TRDLoadWork::CopyPixel, int64_t(Width) * Height)) return false;
        ClassBitmap->SetSize(Width, Height);
        if (PixelFormat == rd8g) RDSetGrayPalette(ClassBitmap);
        RowLength = ClassBitmap->GetRowBytes();
        BuildClassRowTable();
        SyncClassPalette();
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

void TRDBitmap::FreeClassBitmap() {
    FreeClassRowTable();
    FOwnClassBitmap.reset();
    ClassBitmap = nullptr;
}

void TRDBitmap::MakeOwnClassBitmap() {
    FOwnClassBitmap = std::make_unique<TBitmap>();
    ClassBitmap = FOwnClassBitmap.get();
}

void TRDBitmap::BuildClassRowTable() {
    FreeClassRowTable();
    if (!ClassBitmap) return;
    int rows = ClassBitmap->GetEmpty() ? 0 : ClassBitmap->GetHeight();
    ClassRowTable.resize(size_t(rows));
    for (int y = 0; y < rows; ++y) ClassRowTable[size_t(y)] = static_cast<uint8_t*>(ClassBitmap->GetScanLine(y));
}

void TRDBitmap::FreeClassRowTable() {
    ClassRowTable.clear();
    ClassRowTable.shrink_to_fit();
}

void TRDBitmap::TakeClassBitmapLayout() {
    Width = ClassBitmap->GetWidth();
    Height = ClassBitmap->GetHeight();
    BitsPerPixel = RDFormatBitsPerPixel[PixelFormat];
    ChannelsPerPixel = RDFormatChannelsPerPixel[PixelFormat];
    RowLength = ClassBitmap->GetRowBytes();
    BuildClassRowTable();
}

void TRDBitmap::SyncWithClassBitmap() {
    if (Location != rdTBitmap || !ClassBitmap) return;
    TPixelFormat classFormat = ClassBitmap->GetPixelFormat();
    // Rows of 4, 15 or 16 bits cannot be read as any of our formats: widen them
    // to 24 bits rather than hand out rows shorter than the format says.
    if (!IsHeldDirectly(classFormat) && !ClassBitmap->GetEmpty()) {
        ClassBitmap->SetPixelFormat(pf24bit);
        classFormat = pf24bit;
    }
    TRDPixelFormat format;
    switch (classFormat) {
    case pf1bit: format = rd1g; break;
    case pf8bit: format = IsAlphaChannel || RDIsGrayPaletteBitmap(ClassBitmap) ? rd8g : rd8p; break;
    case pf32bit: format = rd32RGB; break;
    default: format = rd24RGB; break;
    }
    // A caller may have set PixelFormat already (a 1-bit picture widened in
    // place): the rows' own length and bits decide whether the layout is stale.
    if (ClassBitmap->GetWidth() != Width || ClassBitmap->GetHeight() != Height || format != PixelFormat ||
        ClassBitmap->GetRowBytes() != RowLength || RDFormatBitsPerPixel[format] != BitsPerPixel ||
        RDFormatChannelsPerPixel[format] != ChannelsPerPixel) {
        PixelFormat = format;
        TakeClassBitmapLayout();
        if (FAlpha && (FAlpha->Width != Width || FAlpha->Height != Height))
            FAlpha = CreateAlpha(Width, Height, rdMemory);
        if (PixelFormat != rd8p) {
            Palette.reset();
            PaletteLength = 0;
        }
    }
    if (Height > 0 && !ClassRowTable.empty() && ClassBitmap->GetScanLine(0) != ClassRowTable[0]) BuildClassRowTable();
    if (PixelFormat == rd8p && classFormat == pf8bit) {
        if (!Palette) {
            Palette.reset(new uint8_t[1024]());
            PaletteLength = 256;
        }
        std::vector<RGBQUAD> table = ClassBitmap->GetColorTable();
        size_t n = std::min<size_t>({table.size(), size_t(PaletteLength), 256});
        for (size_t i = 0; i < n; ++i) GetPalette()[i] = TRGB{table[i].rgbBlue, table[i].rgbGreen, table[i].rgbRed};
    }
}

void TRDBitmap::SyncClassPalette() {
    if (Location != rdTBitmap || PaletteLength < 1 || !ClassBitmap || ClassBitmap->GetPixelFormat() != pf8bit) return;
    std::vector<RGBQUAD> table(size_t(std::min(PaletteLength, 256)));
    for (size_t i = 0; i < table.size(); ++i) {
        TRGB c = GetPalette()[i];
        table[i] = RGBQUAD{c.B, c.G, c.R, 0};
    }
    ClassBitmap->SetColorTable(table);
}

// ---- reaching the class-library bitmap

void TRDBitmap::EncapsulateTBitmap(TBitmap* Bitmap, bool FreeFirst) {
    if (FreeFirst) FreeImage(true);
    if (!Bitmap) return;
    // Our own bitmap handed back stays ours: borrowing it would leak it.
    if (ClassBitmap != Bitmap) {
        FreeClassBitmap();
        ClassBitmap = Bitmap;
    }
    Location = rdTBitmap;
    switch (Bitmap->GetPixelFormat()) {
    case pf1bit: PixelFormat = rd1g; break;
    case pf24bit: PixelFormat = rd24RGB; break;
    case pf32bit: PixelFormat = rd32RGB; break;
    default: break;
    }
    TakeClassBitmapLayout();
    SyncWithClassBitmap();
}

TBitmap* TRDBitmap::GetClassBitmap() {
    SetLocation(rdTBitmap);
    if (Location == rdTBitmap && !ClassBitmap) {
        // An empty image still gets a bitmap to draw on.
        MakeOwnClassBitmap();
    }
    return Location == rdTBitmap ? ClassBitmap : nullptr;
}

TCanvas* TRDBitmap::GetCanvas() {
    TBitmap* b = GetClassBitmap();
    return b ? b->GetCanvas() : nullptr;
}

// ---- format and size in class-library storage

void TRDBitmap::SetClassPixelFormat(TRDPixelFormat Format) {
    if (ClassBitmap && !ClassBitmap->GetEmpty()) {
        TPixelFormat from = ClassBitmap->GetPixelFormat();
        if (from == pf1bit && Format == rd24RGB) {
            std::unique_ptr<TBitmap> copy = RDCloneTBitmap(ClassBitmap);
            RDExpand1BitTo24Bit(copy.get(), ClassBitmap);
        } else if (from == pf24bit && Format == rd1g) {
            if (MonoMethod <= 1) {
                TRDBitmap wrapper;
                wrapper.EncapsulateTBitmap(ClassBitmap, false);
                if (MonoMethod == 0) RDConvertToBWOrdered(&wrapper);
                else RDConvertToBWThreshold(&wrapper, RDThresholdMean);
            }
        } else if (Format == rd1g || Format == rd8p || Format == rd8g || Format == rd16g || Format == rd24RGB ||
                   Format == rd32RGB) {
            // Every other pair the class library can hold converts through a heap
            // copy, so a request is never silently ignored.
            TRDBitmap work;
            work.Location = rdMemory;
            work.AssignImage(this);
            work.MonoMethod = MonoMethod;
            work.ColorsUsed = ColorsUsed;
            work.SetPixelFormat(Format == rd16g ? rd8g : Format);
            AssignImage(&work);
        }
    } else if (ClassBitmap) {
        if (Format == rd1g) ClassBitmap->SetPixelFormat(pf1bit);
        else if (Format == rd24RGB) ClassBitmap->SetPixelFormat(pf24bit);
    }
    // The class-library bitmap has the last word on what format this is.
    PixelFormat = Format;
    SyncWithClassBitmap();
}

void TRDBitmap::ResizeClassBitmap(int NewWidth, int NewHeight) {
    if (!ClassBitmap) MakeOwnClassBitmap();
    // The class library keeps the top-left pixels for every format, 1-bit included.
    ClassBitmap->SetSize(std::max(NewWidth, 0), std::max(NewHeight, 0));
    FullFlag = false;
    TakeClassBitmapLayout();
    SyncWithClassBitmap();
}

// ---- copies from other holders

void TRDBitmap::CopyFromTBitmap(TBitmap* Bitmap) {
    if (!Bitmap) return;
    if (Location == rdTBitmap) {
        if (ClassBitmap == Bitmap) return;
        if (!ClassBitmap) MakeOwnClassBitmap();
        TPixelFormat pf = Bitmap->GetPixelFormat();
        if (pf == pf1bit || pf == pf24bit || pf == pf32bit) {
            RDCopyTBitmap(Bitmap, ClassBitmap);
        } else {
            // Other formats arrive as 24-bit, widened in a copy: the caller's bitmap stays as it is.
            std::unique_ptr<TBitmap> wide = RDCloneTBitmap(Bitmap);
            wide->SetPixelFormat(pf24bit);
            RDCopyTBitmap(wide.get(), ClassBitmap);
        }
        FAlpha.reset();
        Palette.reset();
        PaletteLength = 0;
        PixelFormat = rdNull;
        SyncWithClassBitmap();
        FullFlag = false;
        return;
    }
    int w = Bitmap->GetWidth(), h = Bitmap->GetHeight();
    if (Bitmap->GetEmpty()) return;
    TPixelFormat pf = Bitmap->GetPixelFormat();
    auto row = [&](int y) { return static_cast<const uint8_t*>(Bitmap->GetScanLine(y)); };
    auto copyRows = [&] {
        TRDAccessModeScope scope(this, rdaWrite);
        auto n = size_t(std::min(RowLength, Bitmap->GetRowBytes()));
        for (int y = 0; y < Height; ++y) std::memcpy(GetScanline(y), row(y), n);
    };
    auto takeTable = [&] {
        std::vector<RGBQUAD> table = Bitmap->GetColorTable();
        for (size_t i = 0; i < table.size() && i < size_t(PaletteLength); ++i)
            GetPalette()[i] = TRGB{table[i].rgbBlue, table[i].rgbGreen, table[i].rgbRed};
    };
    switch (pf) {
    case pf1bit: {
        std::vector<RGBQUAD> table = Bitmap->GetColorTable();
        bool mono = table.size() < 2 || (table[0].rgbRed == 0 && table[0].rgbGreen == 0 && table[0].rgbBlue == 0 &&
                                         table[1].rgbRed == 255 && table[1].rgbGreen == 255 && table[1].rgbBlue == 255);
        if (mono) {
            if (!Allocate(w, h, rd1g)) return;
            copyRows();
        } else {
            if (!Allocate(w, h, rd8p)) return;
            takeTable();
            TRDAccessModeScope scope(this, rdaWrite);
            for (int y = 0; y < h; ++y) {
                const uint8_t* s = row(y);
                uint8_t* d = GetScanline(y);
                for (int x = 0; x < w; ++x) d[x] = pixcolor::GetBit(s, x) ? 1 : 0;
            }
        }
        break;
    }
    case pf4bit: {
        if (!Allocate(w, h, rd8p)) return;
        takeTable();
        TRDAccessModeScope scope(this, rdaWrite);
        for (int y = 0; y < h; ++y) {
            const uint8_t* s = row(y);
            uint8_t* d = GetScanline(y);
            for (int x = 0; x < w; ++x) d[x] = (x & 1) ? s[x >> 1] & 15 : s[x >> 1] >> 4;
        }
        break;
    }
    case pf8bit:
        if (!Allocate(w, h, rd8p)) return;
        takeTable();
        copyRows();
        break;
    case pf15bit:
    case pf16bit: {
        if (!Allocate(w, h, rd24RGB)) return;
        TRDAccessModeScope scope(this, rdaWrite);
        for (int y = 0; y < h; ++y) {
            const uint8_t* s = row(y);
            uint8_t* d = GetScanline(y);
            for (int x = 0; x < w; ++x) {
                unsigned v = unsigned(s[2 * x]) | unsigned(s[2 * x + 1]) << 8;
                uint8_t r, g, b;
                if (pf == pf15bit) {
                    r = uint8_t(((v >> 10) & 31) * 8);
                    g = uint8_t(((v >> 5) & 31) * 8);
                } else {
                    r = uint8_t((v >> 11) * 8);
                    g = uint8_t(((v >> 5) & 63) * 4);
                }
                b = uint8_t((v & 31) * 8);
                d[3 * x] = b;
                d[3 * x + 1] = g;
                d[3 * x + 2] = r;
            }
        }
        break;
    }
    case pf24bit:
        if (!Allocate(w, h, rd24RGB)) return;
        copyRows();
        break;
    case pf32bit:
        if (!Allocate(w, h, rd32RGB)) return;
        copyRows();
        break;
    default: return;
    }
    FullFlag = false;
}

void TRDBitmap::CopyFromTDibBitmap(TRDDibbitmap* Dib) {
    if (!Dib) return;
    int bits = Dib->GetBitCount();
    int w = Dib->GetWidth(), h = Dib->GetHeight();
    if (Location == rdTBitmap) {
        if (bits != 1 && bits != 24) return;
        if (!ClassBitmap) MakeOwnClassBitmap();
        ClassBitmap->SetPixelFormat(bits == 1 ? pf1bit : pf24bit);
        ClassBitmap->SetSize(w, h);
        FAlpha.reset();
        Palette.reset();
        PaletteLength = 0;
        PixelFormat = bits == 1 ? rd1g : rd24RGB;
        TakeClassBitmapLayout();
    } else {
        TRDPixelFormat format = bits == 1 ? rd1g : bits == 8 ? rd8g : bits == 24 ? rd24RGB : rdNull;
        if (format == rdNull || !Allocate(w, h, format)) return;
    }
    TRDAccessModeScope scope(this, rdaWrite);
    auto n = size_t(std::min(RowLength, Dib->GetRowLen()));
    for (int y = 0; y < Height && y < h; ++y) std::memcpy(GetScanline(y), Dib->GetScanline(y), n);
}

// ---- rendering into a class-library bitmap

void TRDBitmap::RenderToTBitmapEx(TBitmap* Dest, uint8_t**& RowTable, int32_t*& ColumnMap, int32_t*& RowMap,
                                  const int* ClipRect, int XDst, int YDst, int WidthDst, int HeightDst, int XSrc,
                                  int YSrc, int WidthSrc, int HeightSrc, bool EnableAlpha, bool ReuseRows, int Opacity,
                                  TResampleFilter Filter, bool FreeMaps, int Operation) {
    if (!Dest) return;
    TRDBitmap target;
    target.EncapsulateTBitmap(Dest, false);
    RenderToTRDBitmapEx(&target, RowTable, ColumnMap, RowMap, ClipRect, XDst, YDst, WidthDst, HeightDst, XSrc, YSrc,
                        WidthSrc, HeightSrc, EnableAlpha, ReuseRows, Opacity, Filter, FreeMaps, Operation);
}

void TRDBitmap::RenderToTBitmap(TBitmap* Dest, int XDst, int YDst, int WidthDst, int HeightDst, int XSrc, int YSrc,
                                int WidthSrc, int HeightSrc, int Opacity, TResampleFilter Filter, int Operation) {
    if (!Dest) return;
    TRDBitmap target;
    target.EncapsulateTBitmap(Dest, false);
    RenderToTRDBitmap(&target, XDst, YDst, WidthDst, HeightDst, XSrc, YSrc, WidthSrc, HeightSrc, Opacity, Filter,
                      Operation);
}

} // namespace tess
