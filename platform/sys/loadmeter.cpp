#include "platform/sys/loadmeter.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <vector>

namespace tess {

namespace {
// Readers may run on the IO thread while the window thread changes the limit.
std::atomic<int64_t> MaxImagePixels{RDDefaultMaxImagePixels};
std::atomic<int64_t> DataFloorBytes{RDDefaultDataFloorBytes};
} // namespace

int64_t RDGetDataFloorBytes() { return DataFloorBytes.load(std::memory_order_relaxed); }
void RDSetDataFloorBytes(int64_t Bytes) { DataFloorBytes.store(Bytes, std::memory_order_relaxed); }

int64_t RDGetMaxImagePixels() { return MaxImagePixels.load(std::memory_order_relaxed); }
void RDSetMaxImagePixels(int64_t Pixels) { MaxImagePixels.store(Pixels, std::memory_order_relaxed); }

namespace {

// The load under way on this thread: a reader runs on one thread from start to end.
struct TLoadTally {
    int Depth = 0;
    int64_t Bytes = 0;
    int64_t Pixels = 0;
};
thread_local TLoadTally LoadTally;

int64_t SaturatingAdd(int64_t A, int64_t B) { return A > INT64_MAX - B ? INT64_MAX : A + B; }

} // namespace

TRDLoadScope::TRDLoadScope() : FOuter(LoadTally.Depth++ == 0) {
    if (!FOuter) return;
    LoadTally.Bytes = LoadTally.Pixels = 0;
    RDLoadMeterOpen();
}

TRDLoadScope::~TRDLoadScope() {
    --LoadTally.Depth;
    if (!FOuter) return;
    LoadTally.Bytes = LoadTally.Pixels = 0;
    RDLoadMeterClose();
}

TRDLoadTrial::TRDLoadTrial() : FBytes(LoadTally.Bytes), FPixels(LoadTally.Pixels) {}

TRDLoadTrial::~TRDLoadTrial() {
    if (LoadTally.Depth == 0) return;
    LoadTally.Bytes = FBytes;
    LoadTally.Pixels = FPixels;
}

TRDLoadAside::TRDLoadAside() : FDepth(LoadTally.Depth), FBytes(LoadTally.Bytes), FPixels(LoadTally.Pixels) {
    RDLoadMeterSetAside();
    LoadTally = TLoadTally{};
}

TRDLoadAside::~TRDLoadAside() {
    LoadTally = TLoadTally{FDepth, FBytes, FPixels};
    RDLoadMeterPutBack();
}

void RDLoadHold(int64_t MemoryBytes, int64_t Pixels) {
    if (LoadTally.Depth == 0) return;
    LoadTally.Bytes = SaturatingAdd(LoadTally.Bytes, std::max<int64_t>(MemoryBytes, 0));
    LoadTally.Pixels = SaturatingAdd(LoadTally.Pixels, std::max<int64_t>(Pixels, 0));
}

int64_t RDLoadHeldBytes() { return LoadTally.Depth ? LoadTally.Bytes : 0; }
int64_t RDLoadHeldPixels() { return LoadTally.Depth ? LoadTally.Pixels : 0; }

namespace {

bool SizeWithin(int64_t Width, int64_t Height, int64_t Held) {
    if (Width < 1 || Height < 1) return false;
    const int64_t limit = RDGetMaxImagePixels();
    if (limit <= 0) return true;
    // Division, not a product: sides from a header may be anything up to 2^32.
    const int64_t room = limit - std::min(Held, limit);
    return room > 0 && Height <= room / Width;
}

} // namespace

bool RDImageSizeAllowed(int64_t Width, int64_t Height) { return SizeWithin(Width, Height, RDLoadHeldPixels()); }
bool RDImageSizeAllowedAlone(int64_t Width, int64_t Height) { return SizeWithin(Width, Height, 0); }

int64_t RDImageCost(int64_t Width, int64_t Height, int BitsPerPixel) {
    if (Width <= 0 || Height <= 0) return 0;
    // Doubles: a header's sides times its depth may pass 2^63.
    const double bytes = double((Width * std::max(BitsPerPixel, 32) + 31) / 32 * 4) * double(Height);
    return bytes >= 9.0e18 ? INT64_MAX : int64_t(bytes);
}

bool RDImageDataAllowed(int64_t Units, int64_t PresentBytes, int64_t Expansion, int64_t MemoryBytes) {
    if (RDGetMaxImagePixels() <= 0) return true;
    if (SaturatingAdd(std::max<int64_t>(MemoryBytes, 0), RDLoadHeldBytes()) <= RDGetDataFloorBytes()) return true;
    // Doubles: a declared size and a file size times a bound may pass 2^63.
    const double most = double(std::max<int64_t>(PresentBytes, 0)) * double(std::max<int64_t>(Expansion, 1));
    return double(Units) <= most * double(RDDataCoverageSlack);
}

namespace {

// Each kind's price, in nanoseconds of processor time, measured in its
// representative load (tests/support/priceloads.h; the price test holds each
// within a factor of 3 of what it costs, bench/ BM_LoadMeterPrices prints them).
constexpr std::array<int64_t, size_t(TRDLoadWork::Count)> kPrice = {
    2500,       // ReadCall: a system call and a buffer (1-3.3 us in this sandbox)
    1,          // ReadByte: 8 bytes of a run, half a byte taken alone (2.2-3.3 ns alone)
    1,          // ReadBlock (1.7 for 16 bytes of a file in the page cache)
    1,          // ParseByte (0.8 for shared JPEG tables, copied and scanned for each strip)
    5,          // InflateByte (4.0-4.9 on a photograph's rows, less on runs)
    3,          // DecodePixel (1.3 for run-length TGA, 3.7 a baseline JPEG, 4.5 LZW)
    1,          // ComposePixel: a GIF frame's pixel read and drawn (0.4-0.8 for whole-screen frames)
    1,          // CopyPixel (0.4-1.9 for a binary PPM's rows, as their memory is new or reused)
    6,          // ResamplePixel (2.9-5.3 for a triangle filter to a quarter)
    100,        // Record: read and checked, with its small allocations (35-65 a PNG text, 220 a PGM comment)
    1,          // MemoryBlock (0.4 for 16 bytes allocated and touched)
    15'000'000, // ChildProcess: the HD Photo decoder's start and a small picture (5-25 ms)
    400,        // DrawCall: a shape's pen and brush made and selected (180-530 beside a tiny box's lines)
    1,          // FillPixel: a nanosecond of drawing's work, eight pixels of a block fill (0.5-0.9)
    1,          // DrawPixel: the painters' estimate of a nanosecond (1.4 for 40 large boxes drawn)
    1,          // BlurPixel: a pixel through a pass, by its taps (1.1 for 40 boxes' soft shadows)
    50,         // Glyph: a character laid out (35-40 for a memo's lines; drawn text pays its drawing too)
};

// The meter of the load on this thread: a reader runs on one thread from start to end.
struct TLoadMeter {
    bool Open = false;
    const char* Refusal = nullptr;
    int64_t Work = 0;
    std::array<int64_t, size_t(TRDLoadWork::Count)> Kinds{};
    int64_t Input = 0;
    int64_t Delivered = 0;
    int64_t DrawnDelivered = 0;
    int64_t Consumed = 0;
    int Drawing = 0;
};
thread_local TLoadMeter Meter;
thread_local std::vector<TLoadMeter> SetAside;

int64_t SaturatingMul(int64_t A, int64_t B) { return B != 0 && A > INT64_MAX / B ? INT64_MAX : A * B; }

bool Lifted() { return RDGetMaxImagePixels() <= 0; }

int64_t Budget() {
    const int64_t pixels = std::max(Meter.Delivered, RDLoadHeldPixels());
    return SaturatingAdd(SaturatingAdd(SaturatingAdd(RDLoadBaseBudget, SaturatingMul(Meter.Input, RDLoadBudgetPerByte)),
                                       SaturatingMul(pixels, RDLoadBudgetPerPixel)),
                         SaturatingMul(Meter.DrawnDelivered, RDLoadBudgetPerDrawnPixel));
}

void Trip(const char* Reason) {
    if (!Meter.Refusal) Meter.Refusal = Reason;
}

// Counts the work; false once the meter has tripped.
bool Count(TRDLoadWork Kind, int64_t Units) {
    if (!Meter.Open) return true;
    if (Meter.Refusal) return false;
    if (Units <= 0 || Lifted()) return true;
    const int64_t priced = SaturatingMul(Units, kPrice[size_t(Kind)]);
    Meter.Work = SaturatingAdd(Meter.Work, priced);
    Meter.Kinds[size_t(Kind)] = SaturatingAdd(Meter.Kinds[size_t(Kind)], priced);
    if (Meter.Work <= Budget()) return true;
    Trip("the load's work passed what its file and its pictures allow");
    return false;
}

} // namespace

void RDLoadMeterOpen() noexcept { Meter = TLoadMeter{.Open = true}; }
void RDLoadMeterClose() noexcept { Meter = TLoadMeter{}; }

void RDLoadMeterSetAside() {
    SetAside.push_back(Meter);
    Meter = TLoadMeter{};
}

void RDLoadMeterPutBack() noexcept {
    if (SetAside.empty()) return;
    Meter = SetAside.back();
    SetAside.pop_back();
}

TRDLoadDrawing::TRDLoadDrawing() noexcept { ++Meter.Drawing; }
TRDLoadDrawing::~TRDLoadDrawing() { --Meter.Drawing; }

void RDLoadWork(TRDLoadWork Kind, int64_t Units) {
    if (!Count(Kind, Units)) throw ERDLoadRefused(Meter.Refusal);
}

bool RDLoadWorkAllowed(TRDLoadWork Kind, int64_t Units) noexcept { return Count(Kind, Units); }

bool RDLoadNsAllowed(TRDLoadWork Kind, double Ns) noexcept {
    // Held below what an int64_t holds: a huge estimate refuses, never wraps.
    const double ns = Ns > 0 ? std::min(Ns, 4.0e18) : 0;
    return Count(Kind, int64_t(std::ceil(ns / double(kPrice[size_t(Kind)]))));
}

bool RDLoadMemoryAllowed(int64_t Bytes) noexcept { return RDLoadMemoryAllowed(Bytes, Bytes); }

bool RDLoadMemoryAllowed(int64_t Bytes, int64_t Charged) noexcept {
    if (!Meter.Open) return true;
    if (!Count(TRDLoadWork::MemoryBlock, Charged / 16)) return false;
    if (Bytes < RDLoadSmallBytes || Lifted()) return true;
    if (SaturatingAdd(Bytes, RDLoadHeldBytes()) <= RDGetDataFloorBytes()) return true;
    if (Bytes / 4 > RDGetMaxImagePixels()) {
        Trip("an allocation of the load passed the pixel limit");
        return false;
    }
    // A load that has not named its source yet (a reader called alone) is held
    // to the floor and the limit only.
    if (Meter.Drawing <= 0 && Meter.Input > 0 && Bytes / RDLoadMostBytesPerByte > Meter.Input) {
        Trip("an allocation of the load passed what its file can fill");
        return false;
    }
    return true;
}

void RDLoadInput(int64_t Bytes) noexcept {
    if (Meter.Open) Meter.Input = std::max(Meter.Input, Bytes);
}

void RDLoadDeliver(int64_t Pixels) noexcept {
    if (!Meter.Open) return;
    int64_t& delivered = Meter.Drawing > 0 ? Meter.DrawnDelivered : Meter.Delivered;
    delivered = std::max(delivered, Pixels);
}

void RDLoadConsumed(int64_t Position) noexcept {
    if (Meter.Open) Meter.Consumed = std::max(Meter.Consumed, Position);
}

int64_t RDLoadConsumedBytes() noexcept { return Meter.Consumed; }

void RDLoadRefuse(const char* Reason) noexcept {
    if (Meter.Open) Trip(Reason ? Reason : "the load was refused");
}

bool RDLoadRefused() noexcept { return Meter.Refusal != nullptr; }
const char* RDLoadRefusal() noexcept { return Meter.Refusal ? Meter.Refusal : ""; }

int64_t RDLoadWorkDone() noexcept { return Meter.Work; }
int64_t RDLoadWorkBudget() noexcept { return Meter.Open ? Budget() : 0; }
int64_t RDLoadWorkOf(TRDLoadWork Kind) noexcept { return Meter.Kinds[size_t(Kind)]; }
int64_t RDLoadPrice(TRDLoadWork Kind) noexcept { return kPrice[size_t(Kind)]; }

const char* RDLoadWorkName(TRDLoadWork Kind) noexcept {
    static const char* const names[] = {
        "read calls",      "bytes read",    "read-ahead",       "bytes parsed",   "bytes inflated", "pixels decoded",
        "pixels composed", "pixels copied", "pixels resampled", "records",        "memory",         "child processes",
        "drawing calls",   "pixels filled", "pixels drawn",     "pixels blurred", "glyphs"};
    static_assert(std::size(names) == size_t(TRDLoadWork::Count));
    return names[size_t(Kind)];
}

} // namespace tess
