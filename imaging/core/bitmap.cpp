#include "imaging/core/bitmap.h"
#include "imaging/core/pixelroutines.h"

#include "imaging/core/filebuffer.h"
#include "imaging/core/loadmeter.h"
#include "platform/classlib/graphics.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace tess {

int64_t RDFileThresholdSetting = -1;
bool RDFileFallbackSetting = true;
bool RDFragmentsSetting = true;

namespace {

constexpr uint64_t kMiB = 1024 * 1024;
constexpr uint64_t kUnknownMemoryThreshold = 32 * kMiB;
constexpr uint64_t kMinFragment = 10 * kMiB;

int64_t DefaultThreshold() {
    if (RDFileThresholdSetting != -1) return RDFileThresholdSetting;
    uint64_t total = uint64_t(RDGetMemory(false));
    if (total == 0) return static_cast<int64_t>(kUnknownMemoryThreshold);
    return static_cast<int64_t>(static_cast<double>(total) / 1.3);
}

} // namespace

// ---- construction

TRDBitmap::TRDBitmap() : FileStore(std::make_unique<TRDFileBuffer>()) { FileThreshold = DefaultThreshold(); }

TRDBitmap::TRDBitmap(int AWidth, int AHeight, TRDPixelFormat APixelFormat) : TRDBitmap() {
    Allocate(AWidth, AHeight, APixelFormat);
}

namespace {
std::atomic<bool> AlphaChannelsRefused{false};
} // namespace

void TRDBitmap::RefuseAlphaChannels(bool Refuse) { AlphaChannelsRefused = Refuse; }

std::unique_ptr<TRDBitmap> TRDBitmap::CreateAlphaUnfilled(int AWidth, int AHeight, TRDLocation ALocation) {
    auto alpha = std::make_unique<TRDBitmap>();
    alpha->IsAlphaChannel = true;
    alpha->Location = ALocation == rdTBitmap ? rdMemory : ALocation;
    if (!AlphaChannelsRefused) alpha->Allocate(AWidth, AHeight, rd8g);
    return alpha;
}

std::unique_ptr<TRDBitmap> TRDBitmap::CreateAlpha(int AWidth, int AHeight, TRDLocation ALocation) {
    auto alpha = CreateAlphaUnfilled(AWidth, AHeight, ALocation);
    if (!alpha->IsEmpty()) {
        TRDAccessModeScope scope(alpha.get(), rdaWrite);
        for (int y = 0; y < alpha->Height; ++y)
            std::memset(alpha->GetScanline(y), 255, static_cast<size_t>(alpha->RowLength));
        alpha->FullFlag = true;
    }
    return alpha;
}

TRDBitmap::~TRDBitmap() { FreeImage(true); }

// ---- storage

bool TRDBitmap::Allocate(int AWidth, int AHeight, TRDPixelFormat APixelFormat) {
    if (Location == rdTBitmap) SyncWithClassBitmap();
    if (!ReallocatePending && AWidth == Width && AHeight == Height && APixelFormat == PixelFormat) return true;
    if (GetClassBitmapBorrowed() && Location == rdTBitmap) {
        // The caller's bitmap is reused, not dropped.
        FAlpha.reset();
        Palette.reset();
        PaletteLength = 0;
        FreeClassRowTable();
    } else {
        FreeImage(true);
    }
    Width = AWidth;
    Height = AHeight;
    PixelFormat = APixelFormat;
    bool ok = AllocateStorage();
    if (!ok) {
        Width = 0;
        Height = 0;
    }
    ReallocatePending = false;
    return ok;
}

bool TRDBitmap::AllocateStorage() {
    auto fail = [this] {
        FreeImage(false);
        return false;
    };
    if (Width <= 0 || Height <= 0 || PixelFormat == rdNull || !RDIsValidPixelFormat(PixelFormat)) return fail();
    if (PixelFormat == rd8p) {
        Palette.reset(new (std::nothrow) uint8_t[1024]());
        if (!Palette) return fail();
        PaletteLength = 256;
    }
    BitsPerPixel = RDFormatBitsPerPixel[PixelFormat];
    ChannelsPerPixel = RDFormatChannelsPerPixel[PixelFormat];
    int64_t rowLength = RDBitmapRowLen(Width, BitsPerPixel, AlignmentBits);
    if (rowLength <= 0 || rowLength > INT32_MAX) return fail();
    RowLength = static_cast<int32_t>(rowLength);
    uint64_t size = uint64_t(RowLength) * uint64_t(Height);
    // Within a load the picture asks the load's meter, and is a picture the load delivers.
    RDLoadDeliver(int64_t(Width) * Height);
    if (!RDLoadMemoryAllowed(int64_t(size))) return fail();

    if (Location == rdTBitmap) {
        if (!AllocateClassStorage()) return fail();
        FullFlag = false;
        return true;
    }

    auto threshold = static_cast<uint64_t>(std::max<int64_t>(FileThreshold, 0));
    if (Location == rdFile && size < threshold) Location = rdMemory;
    else if (Location == rdMemory && size > threshold) Location = rdFile;

    if (Location == rdFile && !AllocateFileStore(size)) Location = rdMemory;
    if (Location == rdMemory && !AllocateBlock(size) && !AllocateFragments()) {
        if (!RDFileFallbackSetting) return fail();
        Location = rdFile;
        if (!AllocateFileStore(size)) return fail();
    }
    FullFlag = false;
    return true;
}

uint8_t* TRDBitmap::BlockRows(void* Block) {
    return reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(Block) + 63) & ~uintptr_t(63));
}

bool TRDBitmap::TakeBlock(void* Block, int AWidth, int AHeight, TRDPixelFormat Format) {
    if (!Block || ClassBitmap || AllocatorKind < 2 || AWidth <= 0 || AHeight <= 0 || Format == rdNull ||
        Format == rd8p || !RDIsValidPixelFormat(Format))
        return false;
    const int64_t rowLength = RDBitmapRowLen(AWidth, RDFormatBitsPerPixel[Format], AlignmentBits);
    if (rowLength <= 0 || rowLength > INT32_MAX) return false;
    const uint64_t size = uint64_t(rowLength) * uint64_t(AHeight);
    // Where Allocate would put rows of this size: only one block of the heap is taken.
    const auto threshold = static_cast<uint64_t>(std::max<int64_t>(FileThreshold, 0));
    const bool memory = Location == rdFile ? size < threshold : Location == rdMemory && size <= threshold;
    if (!memory || size + 128 > uint64_t(INT32_MAX)) return false;
    RDLoadDeliver(int64_t(AWidth) * AHeight);
    if (!RDLoadMemoryAllowed(int64_t(size))) return false;
    FreeImage(true);
    Location = rdMemory;
    Width = AWidth;
    Height = AHeight;
    PixelFormat = Format;
    BitsPerPixel = RDFormatBitsPerPixel[Format];
    ChannelsPerPixel = RDFormatChannelsPerPixel[Format];
    RowLength = static_cast<int32_t>(rowLength);
    BlockKind = 2;
    MemoryBlock = Block;
    RowMemory = BlockRows(Block);
    FullFlag = false;
    ReallocatePending = false;
    return true;
}

bool TRDBitmap::AllocateFileStore(uint64_t Size) {
    if (FileStore->AllocateFile("IMG", true, static_cast<int64_t>(Size))) return true;
    FileStore->DeAllocate();
    return false;
}

bool TRDBitmap::AllocateBlock(uint64_t Size) {
    uint64_t request = Size + 128;
    // Never one heap block beyond 31 bits: such an image takes fragments or the file.
    if (request > uint64_t(INT32_MAX)) return false;
    BlockKind = AllocatorKind > 2 ? 2 : AllocatorKind;
    switch (BlockKind) {
    case 0: RDGetMemNil(MemoryBlock, int64_t(request)); break;
    case 1: MemoryBlock = RDGlobalAllocZero(int64_t(request)); break;
    default: MemoryBlock = RDAllocLarge(int64_t(request)); break;
    }
    if (!MemoryBlock) return false;
    auto addr = reinterpret_cast<uintptr_t>(MemoryBlock);
    RowMemory = reinterpret_cast<uint8_t*>((addr + 63) & ~uintptr_t(63));
    return true;
}

void TRDBitmap::FreeBlock() {
    if (MemoryBlock) {
        if (BlockKind == 2) RDFreeLarge(MemoryBlock);
        else std::free(MemoryBlock);
    }
    MemoryBlock = nullptr;
    RowMemory = nullptr;
}

bool TRDBitmap::AllocateFragments() {
    FreeFragments();
    if (!RDFragmentsSetting) return false;
    for (int64_t n = 4;; n *= 2) {
        int64_t rows = (Height + n - 1) / n;
        uint64_t fragmentSize = uint64_t(rows) * uint64_t(RowLength);
        if (fragmentSize < kMinFragment && n > 4) return false;
        FFragments.assign(static_cast<size_t>(n), nullptr);
        RowsPerFragment = static_cast<int32_t>(rows);
        bool ok = true;
        for (auto& f : FFragments) {
            f = static_cast<uint8_t*>(RDGlobalAllocZero(int64_t(fragmentSize)));
            if (!f) {
                ok = false;
                break;
            }
        }
        if (ok) return true;
        FreeFragments();
        if (n * 2 >= Height) return false;
    }
}

void TRDBitmap::FreeFragments() {
    for (auto* f : FFragments) std::free(f);
    FFragments.clear();
    RowsPerFragment = 0;
}

void TRDBitmap::FreeImage(bool FreeAlpha) {
    if (FreeAlpha) {
        FAlpha.reset();
        FAlphaSink.reset();
    }
    SinkRow.reset();
    Palette.reset();
    PaletteLength = 0;
    ReleaseMappedRows();
    FileStore->DeAllocate();
    FreeBlock();
    FreeFragments();
    FreeClassBitmap();
    Width = Height = RowLength = BitsPerPixel = ChannelsPerPixel = 0;
    FullFlag = false;
}

void TRDBitmap::TransferImageTo(TRDBitmap* Dest) {
    if (Dest == this) return;
    Dest->FreeImage(true);
    Dest->Width = Width;
    Dest->Height = Height;
    Dest->BitsPerPixel = BitsPerPixel;
    Dest->ChannelsPerPixel = ChannelsPerPixel;
    Dest->MappedRow = MappedRow;
    Dest->RowLength = RowLength;
    Dest->PixelFormat = PixelFormat;
    Dest->Palette = std::move(Palette);
    Dest->PaletteLength = PaletteLength;
    Dest->FAlpha = std::move(FAlpha);
    Dest->IsAlphaChannel = IsAlphaChannel;
    Dest->RowMemory = RowMemory;
    Dest->SinkRow = std::move(SinkRow);
    Dest->MemoryBlock = MemoryBlock;
    Dest->BlockKind = BlockKind;
    Dest->Location = Location;
    Dest->FullFlag = FullFlag;
    Dest->FFragments = std::move(FFragments);
    Dest->RowsPerFragment = RowsPerFragment;
    Dest->FileStore = std::move(FileStore);
    Dest->LockedRowPointers = std::move(LockedRowPointers);
    Dest->LockedRowIndexes = std::move(LockedRowIndexes);
    Dest->MonoMethod = MonoMethod;
    Dest->AlignmentBits = AlignmentBits;
    Dest->AllocatorKind = AllocatorKind;
    Dest->FOwnClassBitmap = std::move(FOwnClassBitmap);
    Dest->ClassBitmap = ClassBitmap;
    Dest->ClassRowTable = std::move(ClassRowTable);
    ClassBitmap = nullptr;
    ClassRowTable.clear();

    Width = Height = BitsPerPixel = ChannelsPerPixel = RowLength = PaletteLength = RowsPerFragment = 0;
    PixelFormat = rdNull;
    MappedRow = nullptr;
    RowMemory = nullptr;
    MemoryBlock = nullptr;
    FFragments.clear();
    LockedRowPointers.clear();
    LockedRowIndexes.clear();
    FileStore = std::make_unique<TRDFileBuffer>();
    FullFlag = false;
    ReallocatePending = true;
}

void TRDBitmap::Restore(TRDBitmap* Saved) {
    bool isAlpha = IsAlphaChannel;
    Saved->TransferImageTo(this);
    IsAlphaChannel = isAlpha;
}

void TRDBitmap::CopyPixelsFrom(TRDBitmap* Source) {
    TRDAccessModeScope reading(Source, rdaRead);
    TRDAccessModeScope writing(this, rdaWrite);
    if (Location == rdFile && Source->Location == rdFile && RowLength == Source->RowLength) {
        Source->ReleaseMappedRows();
        ReleaseMappedRows();
        Source->FileStore->CopyTo(FileStore.get(), 0, int64_t(Height) * RowLength);
        return;
    }
    auto n = static_cast<size_t>(std::min(RowLength, Source->RowLength));
    int rows = std::min(Height, Source->Height);
    for (int y = 0; y < rows; ++y) std::memcpy(GetScanline(y), Source->GetScanline(y), n);
}

void TRDBitmap::SetLocation(TRDLocation NewLocation) {
    if (NewLocation == Location) return;
    SyncWithClassBitmap();
    ReallocatePending = true;
    TRDBitmap saved;
    TransferImageTo(&saved);
    // A class-library bitmap holds 8-bit grey at most: bring 16-bit grey down first.
    if (NewLocation == rdTBitmap && saved.PixelFormat == rd16g) {
        saved.ReallocatePending = true;
        saved.SetPixelFormat(rd8g);
    }
    Location = NewLocation;
    if (saved.IsEmpty()) {
        IsAlphaChannel = saved.IsAlphaChannel;
        FAlpha = std::move(saved.FAlpha);
        return;
    }
    if (!Allocate(saved.Width, saved.Height, saved.PixelFormat)) {
        // No room in the new place: keep the image where it was rather than lose it.
        Restore(&saved);
        ReallocatePending = true;
        return;
    }
    CopyPixelsFrom(&saved);
    for (int i = 0; i < std::min(PaletteLength, saved.PaletteLength); ++i) GetPalette()[i] = saved.GetPalette()[i];
    SyncClassPalette();
    FullFlag = saved.FullFlag;
    IsAlphaChannel = saved.IsAlphaChannel;
    FAlpha = std::move(saved.FAlpha);
    // The next Allocate starts afresh even with the same size and format.
    ReallocatePending = true;
}

void TRDBitmap::SetBitAlignment(int Bits) {
    if (Bits == AlignmentBits) return;
    // Rows are whole bytes: anything else would give rows of no length.
    if (Bits <= 0 || Bits % 8 != 0) return;
    ReallocatePending = true;
    // A class-library bitmap keeps its own 32-bit rows.
    if (Location == rdTBitmap) return;
    if (IsEmpty()) {
        AlignmentBits = Bits;
        return;
    }
    TRDBitmap saved;
    TransferImageTo(&saved);
    AlignmentBits = Bits;
    if (!Allocate(saved.Width, saved.Height, saved.PixelFormat)) {
        Restore(&saved);
        ReallocatePending = true;
        return;
    }
    CopyPixelsFrom(&saved);
    saved.CopyPaletteTo(this);
    FullFlag = saved.FullFlag;
    FAlpha = std::move(saved.FAlpha);
    ReallocatePending = true;
}

// ---- rows

uint8_t* TRDBitmap::GetScanline(int Row) {
    if (Row < 0 || Row >= Height) return nullptr;
    switch (Location) {
    case rdMemory:
        if (FFragments.empty())
            return RowMemory ? RowMemory + size_t(RowLength) * size_t(Height - 1 - Row) : SinkRow.get();
        return FFragments[size_t(Row / RowsPerFragment)] + size_t(Row % RowsPerFragment) * size_t(RowLength);
    case rdFile:
        if (MappedRow) {
            uint8_t* old = MappedRow;
            MappedRow = nullptr;
            FileStore->UnMap(old);
        }
        MappedRow = static_cast<uint8_t*>(FileStore->Map(AccessMode, int64_t(Row) * RowLength, RowLength));
        return MappedRow;
    case rdTBitmap: return size_t(Row) < ClassRowTable.size() ? ClassRowTable[size_t(Row)] : nullptr;
    default: return nullptr;
    }
}

uint8_t* TRDBitmap::LockScanline(int Row) {
    if (Location != rdFile) return GetScanline(Row);
    if (Row < 0 || Row >= Height) return nullptr;
    if (MappedRow) {
        uint8_t* old = MappedRow;
        MappedRow = nullptr;
        FileStore->UnMap(old);
    }
    auto* p = static_cast<uint8_t*>(FileStore->Map(AccessMode, int64_t(Row) * RowLength, RowLength));
    LockedRowPointers.push_back(p);
    LockedRowIndexes.push_back(Row);
    return p;
}

void TRDBitmap::UnlockScanline(int Row) {
    if (Location != rdFile) return;
    auto it = std::find(LockedRowIndexes.begin(), LockedRowIndexes.end(), Row);
    if (it == LockedRowIndexes.end()) return;
    auto i = it - LockedRowIndexes.begin();
    uint8_t* p = LockedRowPointers[size_t(i)];
    LockedRowIndexes.erase(it);
    LockedRowPointers.erase(LockedRowPointers.begin() + i);
    FileStore->UnMap(p);
}

void TRDBitmap::ReleaseMappedRows() {
    if (MappedRow) {
        uint8_t* old = MappedRow;
        MappedRow = nullptr;
        FileStore->UnMap(old);
    }
    while (!LockedRowPointers.empty()) {
        uint8_t* p = LockedRowPointers.back();
        LockedRowPointers.pop_back();
        LockedRowIndexes.pop_back();
        FileStore->UnMap(p);
    }
}

// Class-library storage first re-reads its bitmap: its owner may have drawn on or resized it.
int TRDBitmap::GetBitCount() {
    SyncWithClassBitmap();
    return BitsPerPixel;
}
int TRDBitmap::GetHeight() {
    SyncWithClassBitmap();
    return Height;
}
int TRDBitmap::GetWidth() {
    SyncWithClassBitmap();
    return Width;
}
TRDPixelFormat TRDBitmap::GetPixelFormat() {
    SyncWithClassBitmap();
    return PixelFormat;
}
int TRDBitmap::GetRowLen() {
    SyncWithClassBitmap();
    return RowLength;
}
int TRDBitmap::GetChannelCount() {
    SyncWithClassBitmap();
    return ChannelsPerPixel;
}

// ---- palette

void TRDBitmap::GetPaletteColor(int Index, TRGB& Color) {
    if (Index >= 0 && Index < PaletteLength) Color = GetPalette()[Index];
}

void TRDBitmap::SetPaletteColor(int Index, TRGB Color) {
    if (Index >= 0 && Index < PaletteLength) GetPalette()[Index] = Color;
    SyncClassPalette();
}

void TRDBitmap::CopyPaletteTo(TRDBaseBitmap* Dest) {
    auto* d = dynamic_cast<TRDBitmap*>(Dest);
    if (!d || d == this) return;
    d->Palette.reset();
    d->PaletteLength = 0;
    d->ColorsUsed = 256;
    if (!Palette) return;
    d->Palette.reset(new uint8_t[1024]);
    std::memcpy(d->Palette.get(), Palette.get(), 1024);
    d->PaletteLength = PaletteLength;
    d->ColorsUsed = ColorsUsed;
    d->SyncClassPalette();
}

// ---- alpha channel

TRDBitmap* TRDBitmap::GetAlphaChannel() {
    if (IsAlphaChannel) return nullptr;
    if (FAlpha) return FAlpha.get();
    const bool sinkFits = FAlphaSink && FAlphaSink->Width == Width && FAlphaSink->Height == Height;
    // Within a refused load no allocation can succeed: the sink serves at once.
    if (sinkFits && RDLoadRefused()) return FAlphaSink.get();
    auto alpha = CreateAlpha(Width, Height, Location);
    if (alpha->Width == Width && alpha->Height == Height) {
        FAlphaSink.reset();
        FAlpha = std::move(alpha);
        return FAlpha.get();
    }
    // Code that asks for the channel writes every row of the image into it: a
    // null row would crash it. The writes go to one shared row and are lost.
    if (!sinkFits) {
        FAlphaSink = std::make_unique<TRDBitmap>();
        FAlphaSink->MakeSink(Width, Height);
    }
    return FAlphaSink.get();
}

void TRDBitmap::MakeSink(int AWidth, int AHeight) {
    FreeImage(true);
    IsAlphaChannel = true;
    Location = rdMemory;
    const int64_t rowLength = RDBitmapRowLen(AWidth, 8, AlignmentBits);
    if (AWidth <= 0 || AHeight <= 0 || rowLength <= 0 || rowLength > INT32_MAX) return;
    SinkRow.reset(new (std::nothrow) uint8_t[size_t(rowLength)]);
    if (!SinkRow) return;
    std::memset(SinkRow.get(), 255, size_t(rowLength));
    Width = AWidth;
    Height = AHeight;
    PixelFormat = rd8g;
    BitsPerPixel = 8;
    ChannelsPerPixel = 1;
    RowLength = static_cast<int32_t>(rowLength);
    ReallocatePending = false;
}

std::unique_ptr<TRDBitmap> TRDBitmap::AttachAlphaChannel(std::unique_ptr<TRDBitmap> Alpha) {
    if (Alpha) Alpha->IsAlphaChannel = true;
    std::swap(FAlpha, Alpha);
    return Alpha;
}

void TRDBitmap::RemoveAlphaChannel(bool Merge, TColor Background) {
    if (IsAlphaChannel || !FAlpha) return;
    if (Merge && PixelFormat == rd24RGB) {
        TRGB bg = RDColorToRGB(Background);
        const int back[3] = {bg.B, bg.G, bg.R};
        TRDAccessModeScope alphaRead(FAlpha.get(), rdaRead);
        int rows = std::min(Height, FAlpha->Height);
        int cols = std::min(Width, FAlpha->Width);
        for (int y = 0; y < rows; ++y) {
            uint8_t* p = GetScanline(y);
            const uint8_t* a = FAlpha->GetScanline(y);
            for (int x = 0; x < cols; ++x) {
                // Opaque keeps the colour, transparent gives the background.
                int w = a[x];
                for (int c = 0; c < 3; ++c) {
                    int d = (p[3 * x + c] - back[c]) * w;
                    int q = d >= 0 ? (d + 127) / 255 : -((-d + 127) / 255);
                    p[3 * x + c] = static_cast<uint8_t>(back[c] + q);
                }
            }
        }
    }
    FAlpha.reset();
}

void TRDBitmap::SyncFull() {
    TRDAccessModeScope scope(this, rdaRead);
    auto n = static_cast<size_t>((int64_t(Width) * BitsPerPixel + 7) / 8);
    for (int y = 0; y < Height; ++y) {
        const uint8_t* p = GetScanline(y);
        for (size_t i = 0; i < n; ++i) {
            if (p[i] != 255) {
                FullFlag = false;
                return;
            }
        }
    }
    FullFlag = true;
}

// ---- whole-image tests

bool TRDBitmap::IsAllZero() {
    TRDAccessModeScope scope(this, rdaRead);
    auto n = static_cast<size_t>((int64_t(Width) * BitsPerPixel + 7) / 8);
    for (int y = 0; y < Height; ++y) {
        const uint8_t* p = GetScanline(y);
        for (size_t i = 0; i < n; ++i)
            if (p[i] != 0) return false;
    }
    return true;
}

bool TRDBitmap::IsGrayScale() {
    if (PixelFormat == rd8p) {
        for (int i = 0; i < PaletteLength; ++i) {
            TRGB c = GetPalette()[i];
            if (c.R != c.G || c.G != c.B) return false;
        }
        return true;
    }
    int step;
    switch (PixelFormat) {
    case rd24RGB: step = 3; break;
    case rd32RGB: step = 4; break;
    case rdRGB48: step = 6; break;
    default: return true;
    }
    TRDAccessModeScope scope(this, rdaRead);
    for (int y = 0; y < Height; ++y) {
        const uint8_t* p = GetScanline(y);
        for (int x = 0; x < Width; ++x, p += step) {
            if (step == 6) {
                if (std::memcmp(p, p + 2, 2) != 0 || std::memcmp(p + 2, p + 4, 2) != 0) return false;
            } else if (p[0] != p[1] || p[1] != p[2]) {
                return false;
            }
        }
    }
    return true;
}

// ---- copying a whole image

void TRDBitmap::Assign(TObject* Source) {
    if (auto* classBitmap = dynamic_cast<TBitmap*>(Source)) {
        CopyFromTBitmap(classBitmap);
        return;
    }
    auto* src = dynamic_cast<TRDBitmap*>(Source);
    if (!src || src == this) return;
    src->SyncWithClassBitmap();
    if (Location == rdTBitmap && src->IsEmpty()) return;
    AlignmentBits = src->AlignmentBits;
    MonoMethod = src->MonoMethod;
    if (!TakeImageOf(src, true)) return;
    FullFlag = src->FullFlag;
    if (!IsAlphaChannel && src->FAlpha) {
        FAlpha = std::make_unique<TRDBitmap>();
        FAlpha->IsAlphaChannel = true;
        FAlpha->Location = Location;
        FAlpha->Assign(src->FAlpha.get());
    }
}

void TRDBitmap::AssignImage(TRDBitmap* Source) {
    if (!Source || Source == this) return;
    Source->SyncWithClassBitmap();
    if (Source->IsEmpty()) return;
    FullFlag = false;
    TakeImageOf(Source, false);
}

// Size, format, pixels and palette of Source in this image's storage.
bool TRDBitmap::TakeImageOf(TRDBitmap* Source, bool FreeAlpha) {
    std::unique_ptr<TRDBitmap> grey;
    if (Location == rdTBitmap && Source->PixelFormat == rd16g) {
        // Class-library storage holds 8-bit grey: convert a copy, never the source.
        grey = std::make_unique<TRDBitmap>();
        grey->AssignImage(Source);
        grey->SetPixelFormat(rd8g);
        Source = grey.get();
    }
    ReallocatePending = true;
    if (Location == rdTBitmap && GetClassBitmapBorrowed()) {
        if (FreeAlpha) FAlpha.reset();
        Palette.reset();
        PaletteLength = 0;
        FreeClassRowTable();
    } else {
        FreeImage(FreeAlpha);
    }
    Width = Source->Width;
    Height = Source->Height;
    PixelFormat = Source->PixelFormat;
    if (!AllocateStorage()) return false;
    CopyPixelsFrom(Source);
    Source->CopyPaletteTo(this);
    return true;
}

} // namespace tess
