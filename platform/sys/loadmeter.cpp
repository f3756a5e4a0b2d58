#include "platform/sys/loadmeter.h"
#include "platform/sys/loadrefusal.h"

#include <fcntl.h>
#include <malloc.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace tess {

namespace {
// Readers may run on the IO thread while the window thread changes the limit.
std::atomic<int64_t> MaxImagePixels{RDDefaultMaxImagePixels};
std::atomic<int64_t> DataFloorBytes{RDDefaultDataFloorBytes};
std::atomic<int64_t> BaseBudget{RDLoadBaseBudget};
std::atomic<double> ClockScale{1.0};
} // namespace

void RDSetLoadClockScale(double Scale) noexcept {
    ClockScale.store(std::isfinite(Scale) && Scale > 0 ? Scale : 1.0, std::memory_order_relaxed);
}
double RDGetLoadClockScale() noexcept { return ClockScale.load(std::memory_order_relaxed); }

int64_t RDGetLoadBaseBudget() { return BaseBudget.load(std::memory_order_relaxed); }
void RDSetLoadBaseBudget(int64_t Ns) { BaseBudget.store(std::max<int64_t>(Ns, 0), std::memory_order_relaxed); }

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
    int64_t Declared = 0; // pixels the file's headers declare, before they are decoded
};
thread_local TLoadTally LoadTally;
thread_local int Trusted = 0;
// The pixels declared where each trial and each load set aside began,
// innermost last: they nest as the scopes do.
thread_local std::vector<int64_t> DeclaredBefore;

int64_t SaturatingAdd(int64_t A, int64_t B) { return A > INT64_MAX - B ? INT64_MAX : A + B; }

} // namespace

TRDLoadScope::TRDLoadScope() : FOuter(LoadTally.Depth++ == 0) {
    if (!FOuter) return;
    LoadTally.Bytes = LoadTally.Pixels = LoadTally.Declared = 0;
    if (Trusted == 0) RDLoadMeterOpen();
}

TRDLoadScope::~TRDLoadScope() {
    --LoadTally.Depth;
    if (!FOuter) return;
    LoadTally.Bytes = LoadTally.Pixels = LoadTally.Declared = 0;
    RDLoadMeterClose();
}

TRDLoadTrial::TRDLoadTrial() : FBytes(LoadTally.Bytes), FPixels(LoadTally.Pixels) {
    DeclaredBefore.push_back(LoadTally.Declared);
}

TRDLoadTrial::~TRDLoadTrial() {
    const int64_t declared = DeclaredBefore.back();
    DeclaredBefore.pop_back();
    if (LoadTally.Depth == 0) return;
    LoadTally.Bytes = FBytes;
    LoadTally.Pixels = FPixels;
    LoadTally.Declared = declared;
}

TRDLoadAside::TRDLoadAside() : FDepth(LoadTally.Depth), FBytes(LoadTally.Bytes), FPixels(LoadTally.Pixels) {
    DeclaredBefore.push_back(LoadTally.Declared);
    RDLoadMeterSetAside();
    LoadTally = TLoadTally{};
}

TRDLoadAside::~TRDLoadAside() {
    LoadTally = TLoadTally{FDepth, FBytes, FPixels, DeclaredBefore.back()};
    DeclaredBefore.pop_back();
    RDLoadMeterPutBack();
}

TRDLoadTrusted::TRDLoadTrusted() { ++Trusted; }
TRDLoadTrusted::~TRDLoadTrusted() { --Trusted; }
bool RDLoadTrustedNow() noexcept { return Trusted > 0; }

void RDLoadHold(int64_t MemoryBytes, int64_t Pixels) {
    if (LoadTally.Depth == 0) return;
    LoadTally.Bytes = SaturatingAdd(LoadTally.Bytes, std::max<int64_t>(MemoryBytes, 0));
    LoadTally.Pixels = SaturatingAdd(LoadTally.Pixels, std::max<int64_t>(Pixels, 0));
}

int64_t RDLoadHeldBytes() { return LoadTally.Depth ? LoadTally.Bytes : 0; }
int64_t RDLoadHeldPixels() { return LoadTally.Depth ? LoadTally.Pixels : 0; }

const char* RDPixelLimitRefusal() noexcept {
    // Kept per thread: a refusal names it until the thread's next one.
    thread_local char text[160];
    std::snprintf(text, sizeof text,
                  "the file's pictures together are larger than the library opens: past the pixel limit of %lld "
                  "pixels",
                  static_cast<long long>(RDGetMaxImagePixels()));
    return text;
}

int64_t RDLoadDeclaredPixels() noexcept { return LoadTally.Depth ? LoadTally.Declared : 0; }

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
    if (RDGetMaxImagePixels() <= 0 || Trusted > 0) return true;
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
    2500,      // ReadCall: a system call and a buffer (1-3.3 us in this sandbox)
    1,         // ReadByte: 8 bytes of a run, half a byte taken alone (2.2-3.3 ns alone)
    1,         // ReadBlock (1.7 for 16 bytes of a file in the page cache)
    1,         // ParseByte (0.8 for shared JPEG tables, copied and scanned for each strip)
    5,         // InflateByte (4.0-4.9 on a photograph's rows, less on runs)
    3,         // DecodePixel (1.3 for run-length TGA, 3.7 a baseline JPEG, 4.5 LZW)
    1,         // ComposePixel: a GIF frame's pixel read and drawn (0.4-0.8 for whole-screen frames)
    1,         // CopyPixel (0.4-1.9 for a binary PPM's rows, as their memory is new or reused)
    6,         // ResamplePixel (2.9-5.3 for a triangle filter to a quarter)
    100,       // Record: read and checked, with its small allocations (35-65 a PNG text, 220 a PGM comment)
    1,         // MemoryBlock (0.4 for 16 bytes allocated and touched)
    2'000'000, // ChildProcess: the HD Photo decoder's start and a 16 x 16 picture (1-3 ms; more in a large process)
    400,       // DrawCall: a shape's pen and brush made and selected (180-530 beside a tiny box's lines)
    1,         // FillPixel: a nanosecond of drawing's work, eight pixels of a block fill (0.5-0.9)
    1,         // DrawPixel: the painters' estimate of a nanosecond (1.4 for 40 large boxes drawn)
    1,         // BlurPixel: a pixel through a pass, by its taps (1.1 for 40 boxes' soft shadows)
    50,        // Glyph: a character laid out (35-40 for a memo's lines; drawn text pays its drawing too)
    12, // ScanBlock (8.5 for a block coded in a bit a scan; 15-19 in single-coefficient scans of a large flat picture)
    0,  // Unpriced
};

// How much slower than an optimised build this one runs: the machine's
// measure is held to the allowance times this, so that an instrumented build
// refuses what an optimised one would, not every valid file past a second.
#if defined(__SANITIZE_ADDRESS__)
#define TESS_METER_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TESS_METER_SANITIZED 1
#endif
#endif
#if defined(TESS_METER_SANITIZED)
constexpr int64_t kBuildSlowdown = 30;
// The sanitizer's quarantine and shadow hold memory the load has let go.
constexpr int64_t kBuildMemoryExtra = int64_t(512) << 20;
constexpr int64_t kBuildMemoryFactor = 2;
#elif !defined(__OPTIMIZE__)
constexpr int64_t kBuildSlowdown = 10;
constexpr int64_t kBuildMemoryExtra = 0;
constexpr int64_t kBuildMemoryFactor = 1;
#else
constexpr int64_t kBuildSlowdown = 1;
constexpr int64_t kBuildMemoryExtra = 0;
constexpr int64_t kBuildMemoryFactor = 1;
#endif
// Priced work refuses a load only past this many budgets: the clock judges below.
// An instrumented build keeps its prices as the judge, since its clock runs slow.
constexpr int64_t kPricedMargin = kBuildSlowdown > 1 ? 1 : RDLoadPricedMargin;

// The measure is read once this much wall time has passed since the last
// reading (a thread's processor time cannot run faster than the wall clock),
// or once this much priced work has been counted.
constexpr int64_t kMeasureEveryNs = 2'000'000;
// The wall clock is looked at every so many counts, as many as keep a look
// between a sixteenth and a quarter of that apart: counts come every few
// nanoseconds in one loop and every millisecond in another.
constexpr uint32_t kMostCallsPerLook = 1024;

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
    int OwnData = 0;      // within TRDLoadOwnData
    int64_t DearNs = 0;   // what a dear codec's pixels add to the budget
    int64_t ExpectNs = 0; // the work the file's data asks for, summed
    int64_t Later = 0;    // priced work of later paints
    // The machine's measure: where the load began, and what it has taken.
    int64_t CpuStartNs = 0;
    int64_t ResidentStart = 0;
    int64_t ChildNs = 0;
    int64_t MeasuredNs = 0;
    int64_t MeasuredBytes = 0;
    // When the clock is looked at and the measure read next.
    uint32_t Calls = 0;
    uint32_t CallsPerLook = 1;
    int64_t LastLookWallNs = 0;
    int64_t NextMeasureWallNs = 0;
    int64_t PricedSinceMeasure = 0;
};
thread_local TLoadMeter Meter;
thread_local std::vector<TLoadMeter> SetAside;

int64_t SaturatingMul(int64_t A, int64_t B) { return B != 0 && A > INT64_MAX / B ? INT64_MAX : A * B; }

bool Lifted() { return RDGetMaxImagePixels() <= 0; }

int64_t Budget() {
    const int64_t pixels = std::max(Meter.Delivered, RDLoadHeldPixels());
    return SaturatingAdd(
        SaturatingAdd(SaturatingAdd(RDGetLoadBaseBudget(), SaturatingMul(Meter.Input, RDLoadBudgetPerByte)),
                      SaturatingMul(pixels, RDLoadBudgetPerPixel)),
        SaturatingAdd(SaturatingAdd(SaturatingMul(Meter.DrawnDelivered, RDLoadBudgetPerDrawnPixel), Meter.DearNs),
                      Meter.ExpectNs));
}

// The clock is held to the budget with half its floor again, and to no less
// than 1.9 floors: a valid load that costs a second on a quiet machine costs
// half as much again beside a busy one's other work (shared caches and
// memory), and the floor must hold it there; a small hostile file still ends
// within two seconds.
int64_t TimeAllowance() {
    const int64_t base = RDGetLoadBaseBudget();
    const int64_t own = std::max(SaturatingAdd(Budget(), base / 2), SaturatingMul(base, 19) / 10);
    return SaturatingMul(own, kBuildSlowdown);
}

// The process's resident growth is a coarse measure: below this much it is
// the library's own pages first touched, not the load (a test's small floor).
constexpr int64_t kLeastResidentAllowance = int64_t(64) << 20;

// Past the floor every picture the load holds at once, at what it costs, and
// one working copy of the largest delivered: a file of many pictures, each
// paid by its data, holds them all, and the library reads back every such
// file it writes. Where nothing is held the largest picture and its copy.
int64_t MemoryAllowance() {
    const int64_t largest = Meter.Delivered;
    const int64_t pictures = std::max(SaturatingMul(largest, RDLoadMemoryPerPixel),
                                      SaturatingAdd(RDLoadHeldBytes(), SaturatingMul(largest, 4)));
    const int64_t floor = std::max(RDGetDataFloorBytes(), kLeastResidentAllowance);
    const int64_t own =
        SaturatingAdd(SaturatingAdd(SaturatingAdd(floor, SaturatingMul(Meter.Input, RDLoadMemoryPerByte)), pictures),
                      // A drawn picture's size is asked for, not paid by data: the floor holds it, and
                      // half a byte a pixel beside it for the drawing's own state.
                      Meter.DrawnDelivered / 2);
    return SaturatingAdd(SaturatingMul(own, kBuildMemoryFactor), kBuildMemoryExtra);
}

void Trip(const char* Reason) {
    if (!Meter.Refusal) Meter.Refusal = Reason;
}

int64_t ClockNs(clockid_t Clock) {
    timespec t{};
    clock_gettime(Clock, &t);
    return int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// The count file of the process that opened it, held by each thread: one
// opened before a fork names the parent, so a forked child opens its own.
struct TStatmFile {
    int Fd = -1;
    pid_t Owner = 0;
    ~TStatmFile() {
        if (Fd >= 0) close(Fd);
    }
    int Get() {
        const pid_t self = getpid();
        if (Owner == self) return Fd;
        if (Fd >= 0) close(Fd);
        Fd = open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
        Owner = self;
        return Fd;
    }
};
thread_local TStatmFile StatmFile;

// The process's resident memory, from the kernel's own count; 0 where it
// cannot be read (no /proc), which leaves memory to the up-front rules.
int64_t ResidentBytes() {
    static const int64_t page = sysconf(_SC_PAGESIZE);
    const int fd = StatmFile.Get();
    if (fd < 0) return 0;
    char text[128];
    const ssize_t n = pread(fd, text, sizeof text - 1, 0);
    if (n <= 0) return 0;
    text[n] = 0;
    char* rest = nullptr;
    std::strtoll(text, &rest, 10); // the first field is the whole address space
    return int64_t(std::strtoll(rest, nullptr, 10)) * page;
}

// Reads the machine's measure and holds the load to its allowance.
bool Measure() {
    const int64_t cpu = ClockNs(CLOCK_THREAD_CPUTIME_ID) - Meter.CpuStartNs + Meter.ChildNs;
    const double scale = RDGetLoadClockScale();
    Meter.MeasuredNs = scale == 1.0 ? cpu : int64_t(std::min(double(cpu) * scale, 4.0e18));
    const int64_t resident = ResidentBytes();
    if (resident > 0) Meter.MeasuredBytes = std::max(Meter.MeasuredBytes, resident - Meter.ResidentStart);
    if (Meter.MeasuredNs > TimeAllowance()) {
        Trip("the load's processor time passed what its file and its pictures allow");
        return false;
    }
    if (Meter.MeasuredBytes > MemoryAllowance()) {
        Trip("the load's memory passed what its file and its pictures allow");
        return false;
    }
    return true;
}

// A checkpoint: the measure is read when enough wall time or priced work has
// passed since the last reading. Cheap between readings: a count, and now and
// then the wall clock (no system call).
bool Checkpoint(int64_t Priced) {
    Meter.PricedSinceMeasure = SaturatingAdd(Meter.PricedSinceMeasure, Priced);
    if (Meter.PricedSinceMeasure < kMeasureEveryNs) {
        if (++Meter.Calls < Meter.CallsPerLook) return true;
        Meter.Calls = 0;
        const int64_t now = ClockNs(CLOCK_MONOTONIC), since = now - Meter.LastLookWallNs;
        Meter.LastLookWallNs = now;
        if (since < kMeasureEveryNs / 16) Meter.CallsPerLook = std::min(Meter.CallsPerLook * 2, kMostCallsPerLook);
        else if (since > kMeasureEveryNs / 4) Meter.CallsPerLook = std::max<uint32_t>(Meter.CallsPerLook / 2, 1);
        if (now < Meter.NextMeasureWallNs) return true;
    }
    Meter.Calls = 0;
    Meter.PricedSinceMeasure = 0;
    Meter.LastLookWallNs = ClockNs(CLOCK_MONOTONIC);
    Meter.NextMeasureWallNs = Meter.LastLookWallNs + kMeasureEveryNs;
    return Measure();
}

// Counts the work; false once the meter has tripped.
bool Count(TRDLoadWork Kind, int64_t Units) {
    if (!Meter.Open) return true;
    if (Meter.Refusal) return false;
    if (Lifted()) return true;
    if (Units <= 0) return Checkpoint(0);
    const int64_t priced = SaturatingMul(Units, kPrice[size_t(Kind)]);
    Meter.Work = SaturatingAdd(Meter.Work, priced);
    Meter.Kinds[size_t(Kind)] = SaturatingAdd(Meter.Kinds[size_t(Kind)], priced);
    if (Meter.Work > SaturatingMul(Budget(), kPricedMargin)) {
        Trip("the load's work passed what its file and its pictures allow");
        return false;
    }
    return Checkpoint(priced);
}

} // namespace

namespace {

// The heap keeps what a load frees for the load's next object: glibc would
// otherwise hand its top back to the system around each one and take it again
// (the system call, the other processors' address caches flushed, fresh pages
// cleared). The thresholds are set at the first load and stay: glibc's own
// grow with the blocks a program frees, but any set value fixes them, and at
// its first ones every later repaint's scratch of a few megabytes would be
// mapped and cleared afresh. What a load freed goes back when the last load
// ends (the trim at the meter's close).
// Held to a few megabytes: freed blocks the load cannot reuse still count in
// its resident growth, and a picture's own plane is mapped apart.
constexpr int kLoadMapBytes = 4 << 20;
constexpr int kLoadTrimBytes = 16 << 20;
std::mutex ScratchLock;
int ScratchLoads = 0;    // threads whose load keeps its scratch memory
bool ScratchSet = false; // the thresholds are the load's
// This thread's meters open, a load set aside and the one within it among them.
thread_local int ScratchDepth = 0;

void KeepScratch() noexcept {
    if (ScratchDepth++ > 0) return;
    const std::lock_guard<std::mutex> hold(ScratchLock);
    if (ScratchLoads++ > 0) return;
    // What the heap holds free from before is handed back first: the load's
    // resident growth is then its own.
    malloc_trim(0);
    if (ScratchSet) return;
    ScratchSet = true;
    mallopt(M_MMAP_THRESHOLD, kLoadMapBytes);
    mallopt(M_TRIM_THRESHOLD, kLoadTrimBytes);
}

// True when the last load let it go: what the heap kept is then handed back.
bool LetScratchGo() noexcept {
    if (ScratchDepth == 0 || --ScratchDepth > 0) return false;
    const std::lock_guard<std::mutex> hold(ScratchLock);
    return --ScratchLoads == 0;
}

} // namespace

void RDLoadMeterOpen() noexcept {
    if (!Meter.Open) KeepScratch();
    Meter = TLoadMeter{.Open = true};
    Meter.CpuStartNs = ClockNs(CLOCK_THREAD_CPUTIME_ID);
    Meter.ResidentStart = ResidentBytes();
    Meter.LastLookWallNs = ClockNs(CLOCK_MONOTONIC);
    Meter.NextMeasureWallNs = Meter.LastLookWallNs + kMeasureEveryNs;
}
// A load that took this much hands what it freed back to the system when it
// ends, refused or not: the heap keeps freed pages otherwise, and a program
// that refused one hostile file would hold its memory for good.
constexpr int64_t kTrimAfterBytes = int64_t(32) << 20;

std::atomic<void (*)()> ReleaseHook{nullptr};

void RDSetLoadReleaseHook(void (*Release)()) noexcept { ReleaseHook.store(Release); }

void RDLoadMeterClose() noexcept {
    const bool open = Meter.Open;
    const bool much =
        open && (Meter.MeasuredBytes >= kTrimAfterBytes || ResidentBytes() - Meter.ResidentStart >= kTrimAfterBytes);
    Meter = TLoadMeter{};
    const bool last = open && LetScratchGo();
    // The blocks a load freed and did not take again, a large picture it replaced among them.
    if (open)
        if (void (*release)() = ReleaseHook.load()) release();
    if (much || last) malloc_trim(0);
}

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
TRDLoadOwnData::TRDLoadOwnData() noexcept { ++Meter.OwnData; }
TRDLoadOwnData::~TRDLoadOwnData() { --Meter.OwnData; }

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

bool RDLoadBufferAllowed(int64_t Bytes) noexcept {
    if (!Meter.Open) return true;
    if (Meter.Refusal) return false;
    if (Lifted() || Bytes <= 0) return true;
    const int64_t resident = ResidentBytes();
    if (resident <= 0) return true; // no measure: the up-front rules judge
    const int64_t taken = std::max<int64_t>(resident - Meter.ResidentStart, 0);
    Meter.MeasuredBytes = std::max(Meter.MeasuredBytes, taken);
    if (SaturatingAdd(taken, Bytes) <= MemoryAllowance()) return true;
    Trip("the load's memory passed what its file and its pictures allow");
    return false;
}

bool RDLoadDeclare(int64_t Pixels) noexcept {
    if (LoadTally.Depth == 0) return true;
    LoadTally.Declared = SaturatingAdd(LoadTally.Declared, std::max<int64_t>(Pixels, 0));
    const int64_t limit = RDGetMaxImagePixels();
    if (limit <= 0 || LoadTally.Declared <= limit) return true;
    RDLoadRefuse(RDPixelLimitRefusal());
    return false;
}

bool RDLoadMemoryAllowed(int64_t Bytes, int64_t Charged) noexcept {
    if (!Meter.Open) return true;
    if (!Count(TRDLoadWork::MemoryBlock, Charged / 16)) return false;
    if (Bytes < RDLoadSmallBytes || Lifted()) return true;
    if (SaturatingAdd(Bytes, Meter.OwnData > 0 ? 0 : RDLoadHeldBytes()) <= RDGetDataFloorBytes()) return true;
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

void RDLoadDeliverDear(int64_t Pixels, int64_t NsPerPixel) noexcept {
    if (!Meter.Open || Pixels <= 0) return;
    RDLoadDeliver(Pixels);
    const int64_t beyond = std::max<int64_t>(NsPerPixel - RDLoadBudgetPerPixel, 0);
    Meter.DearNs = std::max(Meter.DearNs, SaturatingMul(Pixels, beyond));
}

void RDLoadExpect(int64_t Ns) noexcept {
    if (Meter.Open && Ns > 0) Meter.ExpectNs = SaturatingAdd(Meter.ExpectNs, Ns);
}

int64_t RDLoadExpectedNs() noexcept { return Meter.Open ? Meter.ExpectNs : 0; }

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

void RDLoadCheckpoint() {
    if (!Count(TRDLoadWork::Unpriced, 0)) throw ERDLoadRefused(Meter.Refusal);
}

bool RDLoadCheckpointAllowed() noexcept { return Count(TRDLoadWork::Unpriced, 0); }

bool RDLoadMeasureNowAllowed() noexcept {
    if (!Meter.Open) return true;
    if (Meter.Refusal) return false;
    if (Lifted()) return true;
    Meter.Calls = 0;
    Meter.PricedSinceMeasure = 0;
    Meter.LastLookWallNs = ClockNs(CLOCK_MONOTONIC);
    Meter.NextMeasureWallNs = Meter.LastLookWallNs + kMeasureEveryNs;
    return Measure();
}

bool RDLoadPayLater(TRDLoadWork Kind, int64_t Units) noexcept {
    if (!Meter.Open) return true;
    if (Meter.Refusal) return false;
    if (Units <= 0 || Lifted()) return true;
    Meter.Later = SaturatingAdd(Meter.Later, SaturatingMul(Units, kPrice[size_t(Kind)]));
    if (Meter.Later <= Budget()) return true;
    Trip("drawing what the load delivers would take longer than its file and its pictures allow");
    return false;
}

int64_t RDLoadWorkLater() noexcept { return Meter.Later; }

bool RDLoadChildSeconds(double Seconds) noexcept {
    if (!Meter.Open) return true;
    if (Meter.Refusal) return false;
    if (Lifted()) return true;
    Meter.ChildNs = SaturatingAdd(Meter.ChildNs, int64_t(std::clamp(Seconds, 0.0, 4.0e9) * 1e9));
    return Measure();
}

int64_t RDLoadMeasuredNs() noexcept { return Meter.Open ? Meter.MeasuredNs : 0; }
int64_t RDLoadMeasuredBytes() noexcept { return Meter.Open ? Meter.MeasuredBytes : 0; }
int64_t RDLoadTimeAllowanceNs() noexcept { return Meter.Open ? TimeAllowance() : 0; }
int64_t RDLoadMemoryAllowance() noexcept { return Meter.Open ? MemoryAllowance() : 0; }

const char* RDLoadWorkName(TRDLoadWork Kind) noexcept {
    static const char* const names[] = {"read calls",       "bytes read",     "read-ahead",      "bytes parsed",
                                        "bytes inflated",   "pixels decoded", "pixels composed", "pixels copied",
                                        "pixels resampled", "records",        "memory",          "child processes",
                                        "drawing calls",    "pixels filled",  "pixels drawn",    "pixels blurred",
                                        "glyphs",           "scanned blocks", "unpriced work"};
    static_assert(std::size(names) == size_t(TRDLoadWork::Count));
    return names[size_t(Kind)];
}

bool RDLoadRefusedForCost(const char* Reason) noexcept {
    // The words of each refusal above that judges cost, not what the data can fill.
    static const char* const cost[] = {
        "the load's processor time passed",
        "the load's memory passed",
        "the load's work passed",
        "passed the pixel limit",
        "drawing what the load delivers would take longer",
        "the file's pictures together are larger than the library opens",
    };
    if (!Reason) return false;
    for (const char* words : cost)
        if (std::strstr(Reason, words)) return true;
    return false;
}

} // namespace tess
