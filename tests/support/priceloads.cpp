#include "tests/support/priceloads.h"

#include "imaging/core/bitmap.h"
#include "imaging/core/resample.h"
#include "imaging/core/streams.h"
#include "imaging/core/zlibstreams.h"
#include "imaging/io/ioparams.h"
#include "imaging/iocomponent/rododuzio.h"
#include "platform/kernel/largeblocks.h"
#include "platform/sys/stream.h"
#include "tests/support/metafilebuilder.h"
#include "tests/support/repeatshapes.h"
#include "tests/support/sizebombs.h"

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>

namespace tess::test {

namespace {

using bombs::Bytes;
using bombs::GifFrame;
using bombs::GifLzwOfMostPixels;
using bombs::GifOfFrames;

// Processor time of the children waited for: a child decoder's work is the load's.
double ChildNanoseconds() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return (double(u.ru_utime.tv_sec) + double(u.ru_stime.tv_sec)) * 1e9 +
           (double(u.ru_utime.tv_usec) + double(u.ru_stime.tv_usec)) * 1e3;
}

void WriteBytes(const std::string& Path, const void* Data, size_t Size) {
    std::ofstream out(Path, std::ios::binary);
    out.write(static_cast<const char*>(Data), std::streamsize(Size));
}

// A photograph's likeness: smooth light with a little grain, so that coders
// work on it as they do on a camera's pictures (neither runs nor noise).
std::unique_ptr<TRDBitmap> Photo(int Width, int Height) {
    auto b = std::make_unique<TRDBitmap>(Width, Height, rd24RGB);
    uint32_t seed = 12345;
    for (int y = 0; y < Height; ++y) {
        uint8_t* row = b->GetScanline(y);
        for (int x = 0; x < Width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int grain = int(seed >> 29) - 4;
            const double u = double(x) / Width, v = double(y) / Height;
            const int r = int(128 + 100 * std::sin(6 * u + 2 * v)) + grain;
            const int g = int(128 + 90 * std::cos(4 * v - 3 * u)) + grain;
            const int bl = int(128 + 80 * std::sin(5 * (u + v))) + grain;
            row[3 * x] = uint8_t(std::clamp(bl, 0, 255));
            row[3 * x + 1] = uint8_t(std::clamp(g, 0, 255));
            row[3 * x + 2] = uint8_t(std::clamp(r, 0, 255));
        }
    }
    return b;
}

bool SaveAs(TRDBitmap& Image, const std::string& Path, const std::function<void(TIOParamsVals&)>& Set = {}) {
    TRododUzIO io(nullptr);
    io.GetRDBitmap()->Assign(&Image);
    if (Set) Set(*io.Params);
    io.SaveToFile(std::filesystem::path(Path).wstring());
    return !io.Aborting;
}

// A file loaded as a caller loads it, its picture Index asked (-1 the first).
bool LoadFile(const std::string& Path, int Index = -1) {
    TRododUzIO io(nullptr);
    if (Index >= 0) {
        io.Params->SetImageIndex(Index);
    }
    io.LoadFromFile(std::filesystem::path(Path).wstring());
    return !io.Aborting;
}

// Reads Path through the buffered stream of BufferSize in Chunk-byte reads,
// Skip bytes passed over after each.
bool ReadThrough(const std::string& Path, int32_t BufferSize, int64_t Chunk, int64_t Skip) {
    TFileStream file(Path, fmOpenRead);
    TRDBufferedReadStream in(&file, false, BufferSize);
    std::vector<uint8_t> buffer(static_cast<size_t>(Chunk));
    int64_t total = 0;
    while (in.Read(buffer.data(), Chunk) == Chunk) {
        total += Chunk;
        if (Skip) in.Seek(Skip, TSeekOrigin::soCurrent);
    }
    return total > 0;
}

} // namespace

double PriceReading::PerUnit() const {
    return Units > 0 ? std::max(Nanoseconds - double(OtherWork), 0.0) / double(Units) : 0;
}

PriceLoads::PriceLoads() {
    const std::string dir = FDir.Path();

    // Bytes of a file in the page cache.
    const std::string bytes = dir + "/bytes.bin";
    {
        std::vector<uint8_t> block(size_t(32) << 20);
        for (size_t i = 0; i < block.size(); ++i) block[i] = uint8_t(i * 2654435761u >> 24);
        WriteBytes(bytes, block.data(), block.size());
    }
    // Deflated photograph rows.
    auto photo = Photo(1600, 1200);
    auto packed = std::make_shared<TMemoryStream>();
    const int64_t photoBytes = int64_t(photo->GetRowLen()) * photo->GetHeight();
    {
        TZCompressionStream z(packed.get(), zcDefault);
        for (int y = 0; y < photo->GetHeight(); ++y) z.Write(photo->GetScanline(y), photo->GetRowLen());
    }
    SaveAs(*photo, dir + "/photo.png");
    SaveAs(*photo, dir + "/photo.tga", [](TIOParamsVals& P) { P.TGA_COMPRESSED = true; });
    SaveAs(*photo, dir + "/photo.ppm");
    auto small = Photo(16, 16);
    SaveAs(*small, dir + "/small.wdp");
    // An animation whose frames each cover the whole screen.
    {
        std::vector<GifFrame> frames(60, GifFrame{400, 400, GifLzwOfMostPixels(2000)});
        const Bytes gif = GifOfFrames(400, 400, frames);
        WriteBytes(dir + "/frames.gif", gif.data(), gif.size());
    }

    // JPEG strips of 8 x 8 behind shared tables of 500 KB, scanned for each strip.
    {
        const Bytes jpeg8 = bombs::Jpeg(8, 8);
        Bytes tables = {0xFF, 0xD8};
        tables.resize(500002, 0);
        tables.insert(tables.end(), {0xFF, 0xD9});
        const uint32_t size = uint32_t(tables.size());
        const Bytes tif = bombs::TiffOfSharedBlocks(8, 8 * 400, 8, false, 7, jpeg8, {{347, 7, size, 0}}, tables);
        WriteBytes(dir + "/tables.tif", tif.data(), tif.size());
    }
    // A flat progressive JPEG of 3000 x 3000 whose 100 scans after the first
    // each pass over every block, coding each in a bit.
    {
        const Bytes jpeg = bombs::JpegOfScans(3000, 100);
        WriteBytes(dir + "/scans.jpg", jpeg.data(), jpeg.size());
    }
    // A small picture among 20,000 short text chunks.
    {
        shapes::PngChunks chunks;
        for (int i = 0; i < 20000; ++i) chunks.BeforeData.push_back({"tEXt", Bytes{'k', 0, 'v'}});
        const Bytes png = shapes::ZeroPng(16, 16, false, chunks);
        WriteBytes(dir + "/chunks.png", png.data(), png.size());
    }
    // Drawings: solid fills over a whole picture, many tiny shapes, boxes
    // anti-aliased, boxes with soft shadows, a long text.
    {
        EmfWriter fills(2000, 2000);
        for (int i = 0; i < 20; ++i) fills.Rec(43, {0, 0, 2000, 2000});
        const Bytes emf = fills.Finish();
        WriteBytes(dir + "/fills.emf", emf.data(), emf.size());
        EmfWriter tiny(64, 64);
        for (int i = 0; i < 50000; ++i) tiny.Rec(43, {i % 60, i % 61, i % 60 + 1, i % 61 + 1});
        const Bytes many = tiny.Finish();
        WriteBytes(dir + "/tiny.emf", many.data(), many.size());
    }
    {
        std::vector<TRDVectObject> boxes, shadowed;
        for (int i = 0; i < 40; ++i) {
            TRDVectObject o = bombs::BoxObject(10 + i * 10, 10 + i * 5, 1400 + i * 10, 1000 + i * 5);
            o.BrushStyle = 0;
            o.BrushColor = 0x336699 + i;
            boxes.push_back(o);
            o.SoftShadow = {1, 8, 6, 6, 60, TRGB{0, 0, 0}};
            shadowed.push_back(o);
        }
        // A memo of one shown line: its layout, not its drawing, is the work.
        TRDVectObject memo = bombs::BoxObject(0, 0, 999, 40);
        memo.Kind = vokMemo;
        for (int i = 0; memo.Text.size() < 40000; ++i) memo.Text += i % 12 == 11 ? "\n" : "words and ";
        const Bytes a = shapes::RdvOf({}, boxes), b = shapes::RdvOf({}, shadowed), m = shapes::RdvOf({}, {memo});
        WriteBytes(dir + "/boxes.rdv", a.data(), a.size());
        WriteBytes(dir + "/shadows.rdv", b.data(), b.size());
        WriteBytes(dir + "/memo.rdv", m.data(), m.size());
    }

    FLoads = {
        {TRDLoadWork::ReadCall, "a file read 16 bytes a call", [bytes] { return ReadThrough(bytes, 16, 16, 0); }},
        {TRDLoadWork::ReadByte, "a file read a byte at a time",
         [bytes] { return ReadThrough(bytes, 64 * 1024, 1, 0); }},
        {TRDLoadWork::ReadBlock, "a file skimmed a byte in 40 KB",
         [bytes] { return ReadThrough(bytes, 64 * 1024, 1, 40 * 1024); }},
        {TRDLoadWork::ParseByte, "400 JPEG strips behind shared tables of 500 KB",
         [dir] { return LoadFile(dir + "/tables.tif"); }},
        {TRDLoadWork::InflateByte, "photograph rows inflated",
         [packed, photoBytes] {
             void* out = nullptr;
             int64_t size = 0;
             ZDecompress(packed->GetMemory(), packed->GetSize(), out, size, photoBytes);
             std::free(out);
             return size == photoBytes;
         }},
        {TRDLoadWork::DecodePixel, "a run-length TGA photograph", [dir] { return LoadFile(dir + "/photo.tga"); }},
        {TRDLoadWork::CopyPixel, "a binary PPM photograph", [dir] { return LoadFile(dir + "/photo.ppm"); }, true},
        {TRDLoadWork::ComposePixel, "the last of 60 whole-screen GIF frames",
         [dir] { return LoadFile(dir + "/frames.gif", 59); }},
        {TRDLoadWork::Record, "a PNG of 20,000 short text chunks", [dir] { return LoadFile(dir + "/chunks.png"); }},
        {TRDLoadWork::ResamplePixel, "a photograph resampled to a quarter",
         [src = std::shared_ptr<TRDBitmap>(std::move(photo))] {
             TRDBitmap dest;
             if (!dest.Allocate(src->GetWidth() / 2, src->GetHeight() / 2, rd24RGB)) return false;
             RDResample(src.get(), &dest, rfTriangle);
             return !RDLoadRefused();
         }},
        {TRDLoadWork::MemoryBlock, "pictures allocated and first touched",
         [] {
             for (int i = 0; i < 4; ++i) {
                 TRDBitmap b;
                 b.FileThreshold = int64_t(1) << 40;
                 if (!b.Allocate(2000, 2000, rd32RGB)) return false;
                 for (int y = 0; y < b.GetHeight(); ++y) {
                     uint8_t* row = b.GetScanline(y);
                     for (int x = 0; x < b.GetRowLen(); x += 256) row[x] = 1;
                 }
             }
             return true;
         }},
        {TRDLoadWork::ChildProcess, "a 16 x 16 HD Photo decoded in its child",
         [dir] { return LoadFile(dir + "/small.wdp"); }, false, true},
        {TRDLoadWork::DrawCall, "a metafile of 50,000 tiny boxes", [dir] { return LoadFile(dir + "/tiny.emf"); }},
        {TRDLoadWork::FillPixel, "a metafile of 20 whole-picture fills",
         [dir] { return LoadFile(dir + "/fills.emf"); }},
        {TRDLoadWork::DrawPixel, "40 large boxes drawn", [dir] { return LoadFile(dir + "/boxes.rdv"); }},
        {TRDLoadWork::BlurPixel, "40 large boxes with soft shadows", [dir] { return LoadFile(dir + "/shadows.rdv"); }},
        {TRDLoadWork::Glyph, "a memo of 40,000 characters, a line shown",
         [dir] { return LoadFile(dir + "/memo.rdv"); }},
        {TRDLoadWork::ScanBlock, "a flat JPEG of 3000 x 3000 in 101 scans",
         [dir] { return LoadFile(dir + "/scans.jpg"); }},
    };
}

PriceLoads::~PriceLoads() = default;

PriceReading MeasurePrice(const PriceLoad& Load, int Runs) {
    PriceReading best;
    for (int i = 0; i < Runs; ++i) {
        if (Load.FreshMemory) {
            ReleaseLargeBlocks();
            malloc_trim(0);
        }
        PriceReading r;
        TRDLoadScope scope;
        // Room for the load's whole work: the reading is of its cost, not its budget.
        RDLoadInput(int64_t(1) << 40);
        const double child = ChildNanoseconds();
        const double start = ThreadNanoseconds();
        r.Ran = Load.Run();
        r.Nanoseconds = ThreadNanoseconds() - start + (ChildNanoseconds() - child);
        r.Ran = r.Ran && !RDLoadRefused();
        const int64_t price = RDLoadPrice(Load.Kind);
        r.Units = price > 0 ? RDLoadWorkOf(Load.Kind) / price : 0;
        r.OtherWork = RDLoadWorkDone() - RDLoadWorkOf(Load.Kind);
        if (!r.Ran) return r;
        if (i == 0 || r.Nanoseconds < best.Nanoseconds) best = r;
    }
    return best;
}

} // namespace tess::test
