#include "imaging/core/loadmeter.h"

#include "imaging/core/bitmap.h"

#include <algorithm>
#include <array>
#include <vector>

namespace tess {

namespace {

// Each kind's price, from the library's own decoders on one core (bench/
// BM_LoadMeter*): a little above the measured cost, so that the budget is
// spent before the processor time it stands for.
constexpr std::array<int64_t, size_t(TRDLoadWork::Count)> kPrice = {
    400,       // ReadCall: a system call and a buffer (320 measured)
    1,         // ReadByte: its copy, and the reader's look at it
    1,         // ReadBlock (1 for 16 bytes of a file in the page cache)
    6,         // InflateByte (6 on a photograph's rows, less on runs)
    10,        // DecodePixel (4 for a baseline JPEG, more for LZW and run codes)
    1,         // ComposePixel: a frame's pixel cleared, drawn and disposed of, its codes aside (0.75-1.0)
    2,         // CopyPixel (1.9 for 24 to 32 bits)
    10,        // ResamplePixel (8.6 for a triangle filter to a quarter)
    200,       // Record: a small structure read and checked
    1,         // MemoryBlock (0.6 for 16 bytes in huge pages, more in small ones)
    5'000'000, // ChildProcess: the HD Photo decoder's start (0.5 ms here, 13 ms on a slow disk)
};

// The meter of the load on this thread: a reader runs on one thread from start to end.
struct TLoadMeter {
    bool Open = false;
    const char* Refusal = nullptr;
    int64_t Work = 0;
    std::array<int64_t, size_t(TRDLoadWork::Count)> Kinds{};
    int64_t Input = 0;
    int64_t Delivered = 0;
    int64_t Consumed = 0;
    int Drawing = 0;
};
thread_local TLoadMeter Meter;
thread_local std::vector<TLoadMeter> SetAside;

int64_t SaturatingAdd(int64_t A, int64_t B) { return A > INT64_MAX - B ? INT64_MAX : A + B; }
int64_t SaturatingMul(int64_t A, int64_t B) { return B != 0 && A > INT64_MAX / B ? INT64_MAX : A * B; }

bool Lifted() { return RDGetMaxImagePixels() <= 0; }

int64_t Budget() {
    const int64_t pixels = std::max(Meter.Delivered, RDLoadHeldPixels());
    return SaturatingAdd(SaturatingAdd(RDLoadBaseBudget, SaturatingMul(Meter.Input, RDLoadBudgetPerByte)),
                         SaturatingMul(pixels, RDLoadBudgetPerPixel));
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
    if (Meter.Open) Meter.Delivered = std::max(Meter.Delivered, Pixels);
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

const char* RDLoadWorkName(TRDLoadWork Kind) noexcept {
    static const char* const names[] = {"read calls",     "bytes read",      "read-ahead",     "bytes inflated",
                                        "pixels decoded", "pixels composed", "pixels copied",  "pixels resampled",
                                        "records",        "memory",          "child processes"};
    static_assert(std::size(names) == size_t(TRDLoadWork::Count));
    return names[size_t(Kind)];
}

} // namespace tess
