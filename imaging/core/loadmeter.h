#pragma once
// The meter of a load: the one place every load's memory and work pass through,
// below the readers, so that a loop or an allocation no reader judged is bounded
// too. A load is a TRDLoadScope (imaging/core/bitmap.h); the meter lives in its
// outermost scope, one per thread, and counts nothing outside a scope.
//
// Work is counted where every reader passes: the buffered read stream's fills,
// inflation, the pixel container's allocations, decoded, composed, resampled and
// copied pixels, parsed records, child processes. Each unit is priced at its
// measured cost, in nanoseconds of this library's decoders. The budget is a base
// plus a price per byte of the file and per pixel the load delivers (the largest
// picture it allocates, and what it holds); past it the load is refused.
//
// A refusal trips the meter for the rest of the load: RDLoadWork raises
// ERDLoadRefused then and at every later call, RDLoadWorkAllowed and
// RDLoadMemoryAllowed answer false, and the buffered read stream reads nothing.
// The load's runner (RDIORunReader, the component's guarded loads) turns a
// tripped meter into a failed load with the meter's reason, whether or not the
// reader let the exception out. No exception leaves a load.

#include "platform/sys/exception.h"

#include <cstdint>

namespace tess {

TESS_EXCEPTION_CLASS(ERDLoadRefused, Exception);

// The kinds of work a load does; the price of each is in loadmeter.cpp.
enum class TRDLoadWork : uint8_t {
    ReadCall,      // one read of the source (a system call for a file)
    ReadByte,      // a byte a reader takes from the source
    ReadBlock,     // 16 bytes brought into a read-ahead
    InflateByte,   // a byte out of an inflater
    DecodePixel,   // a pixel decoded
    ComposePixel,  // a pixel composed over another (frames, layers)
    CopyPixel,     // a pixel copied or converted
    ResamplePixel, // a pixel a resampler writes
    Record,        // a record, chunk, entry, frame or element parsed
    MemoryBlock,   // 16 bytes allocated and first touched
    ChildProcess,  // a decoder run in a child process
    Count
};

// Counts Units of Kind; raises ERDLoadRefused (and trips the meter) past the
// budget or once the meter has tripped. Nothing outside a load.
void RDLoadWork(TRDLoadWork Kind, int64_t Units);
// The same, for callers that cannot let an exception pass (callbacks of C
// libraries): false where RDLoadWork would raise.
bool RDLoadWorkAllowed(TRDLoadWork Kind, int64_t Units) noexcept;

// Asks before an allocation of Bytes within a load: allowed within the load's
// data floor, or when the bytes are within the pixel limit (at four bytes a
// pixel) and the file could fill them at the most any coding expands
// (RDLoadMostBytesPerByte). A reader with a tighter rule of its own asks
// RDImageDataAllowed as well. Counts the bytes as work (MemoryBlock). A refusal trips the
// meter with its reason. Always true outside a load.
bool RDLoadMemoryAllowed(int64_t Bytes) noexcept;
// The same for a buffer that grows to Bytes, of which Charged bytes are new.
bool RDLoadMemoryAllowed(int64_t Bytes, int64_t Charged) noexcept;
inline constexpr int64_t RDLoadMostBytesPerByte = 4 * 4096;
// Allocations below this are not asked for: they cost what their caller's work does.
inline constexpr int64_t RDLoadSmallBytes = 64 * 1024;

// A picture drawn, not decoded (a metafile's, a vector object's raster): its
// size is asked for, not declared by data, so within this scope the memory rule
// is the floor and the pixel limit only; its drawing still counts as work.
class TRDLoadDrawing {
public:
    TRDLoadDrawing() noexcept;
    ~TRDLoadDrawing();
    TRDLoadDrawing(const TRDLoadDrawing&) = delete;
    TRDLoadDrawing& operator=(const TRDLoadDrawing&) = delete;
};

// The file's bytes: a load's budget and its memory rule grow with the largest
// source it reads (the buffered read stream tells).
void RDLoadInput(int64_t Bytes) noexcept;
// Pixels the load delivers (a picture it allocates or holds): the budget grows
// with the largest such count.
void RDLoadDeliver(int64_t Pixels) noexcept;
// How far the load's sources were really read: the data a picture may be paid
// by, not a declared window or the padding after a picture's end.
void RDLoadConsumed(int64_t Position) noexcept;
int64_t RDLoadConsumedBytes() noexcept;

// Refuses the load from a reader, with a reason that outlives the call (a literal).
void RDLoadRefuse(const char* Reason) noexcept;
// Whether the load under way was refused, and why (empty when not).
bool RDLoadRefused() noexcept;
const char* RDLoadRefusal() noexcept;

// What the load has done and may do, in priced units; 0 outside a load.
int64_t RDLoadWorkDone() noexcept;
int64_t RDLoadWorkBudget() noexcept;
// The priced units of one kind so far: where a load's work went.
int64_t RDLoadWorkOf(TRDLoadWork Kind) noexcept;
const char* RDLoadWorkName(TRDLoadWork Kind) noexcept;

// The budget: a base, and prices per byte of the file and per delivered pixel,
// in the units of the work prices. Library-wide; a pixel limit of 0 or below
// lifts the budget with it.
inline constexpr int64_t RDLoadBaseBudget = 150'000'000;
inline constexpr int64_t RDLoadBudgetPerByte = 250;
inline constexpr int64_t RDLoadBudgetPerPixel = 60;

// Opens and closes the meter with the outermost load scope (bitmap.cpp).
void RDLoadMeterOpen() noexcept;
void RDLoadMeterClose() noexcept;
// Sets this thread's meter aside, closed, and puts it back (TRDLoadAside in
// bitmap.h): calls pair up, innermost first.
void RDLoadMeterSetAside();
void RDLoadMeterPutBack() noexcept;

} // namespace tess
