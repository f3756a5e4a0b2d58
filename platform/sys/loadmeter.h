#pragma once
// The meter of a load: the one place every load's memory and work pass through,
// below the readers and the painters, so that a loop or an allocation no reader
// judged is bounded too. It sits at the bottom of the platform layer because
// drawing (GDI, GDI+, the metafile player) pays it as the image library does.
// A load is a TRDLoadScope; the meter lives in its outermost scope, one per
// thread, and counts nothing outside a scope.
//
// The load's allowance is a floor every load may spend (about a second of
// processor time, RDGetDataFloorBytes() of memory), plus the file's bytes and
// every picture the load holds at once, summed. Its last word is the machine's own measure: at
// the meter's checkpoints (every count, allocation and RDLoadCheckpoint, read
// often enough that no more than a few milliseconds of work pass between two)
// the thread's processor time and the process's resident growth since the
// load began are read, and past the allowance the load is refused.
//
// Work is also priced where every reader passes: the buffered read stream's
// fills, inflation, the pixel container's allocations, decoded, composed,
// resampled and copied pixels, parsed records, child processes. Each unit's
// price is its measured cost, in nanoseconds of this library's decoders. Prices
// refuse only what is certain to pass the allowance before it is done (priced
// work several times over it, RDLoadPricedMargin); a load whose real cost is
// within its allowance is never refused by its prices.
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

// The most pixels a reader allocates for one image. A header may declare any
// size, and a few hundred bytes must not make a load fill gigabytes; the default
// passes every camera image, pixel-shift composites included. Library-wide; a
// value of 0 or below lifts the limit. The start-up puts the default back.
inline constexpr int64_t RDDefaultMaxImagePixels = 500'000'000;
int64_t RDGetMaxImagePixels();
void RDSetMaxImagePixels(int64_t Pixels);
// True when a Width x Height image (both at least 1) is within the limit,
// beside what the load already holds (TRDLoadScope).
bool RDImageSizeAllowed(int64_t Width, int64_t Height);
// The same for the picture on its own, whatever the load holds: a reader that
// drops a picture too large by itself but refuses one the others push past.
bool RDImageSizeAllowedAlone(int64_t Width, int64_t Height);

// The data rule beside the limit: below it, a small file could still declare an
// image of gigabytes and have the reader fill them with nothing. So a reader
// refuses, before it allocates, an image its data cannot produce. Units are the
// reader's own (decoded bytes, pixels, 8 x 8 blocks): the image needs Units,
// the file holds PresentBytes of coded data, and Expansion is the most units
// one coded byte can give (uncompressed 1; PackBits 64, the BMP runs 128; LZW
// 2730, 4096 a 12-bit code; deflate 1032; JPEG 8 blocks for Huffman, more for arithmetic coding;
// fax 8 rows; the RD constants below name them). MemoryBytes is what the picture costs (RDImageCost): one of at
// most RDGetDataFloorBytes() always passes, whatever its data (sprites on a wide GIF
// screen, RLE escapes that skip most of a bitmap), since any file may cost that
// much without harm. Above it, a file cut short still loads with its missing
// part filled while its data could fill one part in RDDataCoverageSlack of the
// image. Lifted with the limit. Within a load the floor is the load's: what it
// already holds counts beside MemoryBytes.
inline constexpr int64_t RDDataCoverageSlack = 2;
// The memory floor every load may hold, whatever its data.
inline constexpr int64_t RDDefaultDataFloorBytes = int64_t(256) << 20;
// The most units one coded byte gives, codec by codec: the data rules judge at
// these, so that every file this library writes reads back.
inline constexpr int64_t RDExpansionStored = 1;
inline constexpr int64_t RDExpansionPackBits = 64;
inline constexpr int64_t RDExpansionDeflate = 1032; // bytes a byte: a 258-byte match in 2 bits
inline constexpr int64_t RDExpansionLZW = 2730;     // bytes a byte: 4096 for a 12-bit code
// Library-wide like the limit; the start-up puts the default back.
int64_t RDGetDataFloorBytes();
void RDSetDataFloorBytes(int64_t Bytes);
bool RDImageDataAllowed(int64_t Units, int64_t PresentBytes, int64_t Expansion, int64_t MemoryBytes);
// One load as a whole. Every picture a load holds or composes at once (the
// pages, layers, object bitmaps and frames of one file, the merged canvas)
// counts against one data floor and one pixel limit, so that a file of many
// cheap pictures is no cheaper to attack than one big picture. A reader judges
// each picture with RDImageDataAllowed and RDImageSizeAllowed as before, then
// holds what it keeps with RDLoadHold; the checks of the pictures after it see
// what the load already holds. Scopes nest: an inner one joins the outermost
// one of its thread. Outside a scope each picture is judged alone.
class TRDLoadScope {
public:
    TRDLoadScope();
    ~TRDLoadScope();
    TRDLoadScope(const TRDLoadScope&) = delete;
    TRDLoadScope& operator=(const TRDLoadScope&) = delete;

private:
    bool FOuter;
};
// A trial read within a load (a file read once only to judge it, before the
// load proper reads it again): what it held is let go when the trial ends, so
// the file's pictures are not counted twice.
class TRDLoadTrial {
public:
    TRDLoadTrial();
    ~TRDLoadTrial();
    TRDLoadTrial(const TRDLoadTrial&) = delete;
    TRDLoadTrial& operator=(const TRDLoadTrial&) = delete;

private:
    int64_t FBytes, FPixels;
};
// A load of the program's own bytes within a load (a view's objects put back
// after the file's were refused): the load under way, its tally and its meter,
// tripped or not, are set aside, and a scope within this one is a load of its
// own, with its own bounds. They come back when this scope ends.
class TRDLoadAside {
public:
    TRDLoadAside();
    ~TRDLoadAside();
    TRDLoadAside(const TRDLoadAside&) = delete;
    TRDLoadAside& operator=(const TRDLoadAside&) = delete;

private:
    int FDepth;
    int64_t FBytes, FPixels;
};
// The library's own state read back (undo and redo entries, objects put back
// after a refused load) is not a hostile file: it is restored whole. Within
// this scope the load under way is set aside (as TRDLoadAside), no load scope
// opens a meter and no data rule refuses; the pixel limit still holds.
class TRDLoadTrusted {
public:
    TRDLoadTrusted();
    ~TRDLoadTrusted();
    TRDLoadTrusted(const TRDLoadTrusted&) = delete;
    TRDLoadTrusted& operator=(const TRDLoadTrusted&) = delete;

private:
    TRDLoadAside FAside;
};
// Whether this thread is within a TRDLoadTrusted scope.
bool RDLoadTrustedNow() noexcept;
// Counts a picture the load keeps, by what it costs (RDImageCost) and its
// pixels; nothing outside a scope.
void RDLoadHold(int64_t MemoryBytes, int64_t Pixels);
// What the load of this thread holds so far; 0 outside a scope.
int64_t RDLoadHeldBytes();
int64_t RDLoadHeldPixels();
// The pictures a file declares, told from their headers before any is
// decoded: Pixels more of them. False, and the load refused with words that
// name the limit (RDPixelLimitRefusal), once together they pass the pixel
// limit; a file whose pictures each fit but not all at once is no damaged
// file, only one larger than the library opens. Nothing outside a scope.
bool RDLoadDeclare(int64_t Pixels) noexcept;
int64_t RDLoadDeclaredPixels() noexcept;
// The words of that refusal, with the limit: they outlive the call.
const char* RDPixelLimitRefusal() noexcept;

// What a Width x Height picture of BitsPerPixel bits costs: its rows padded to
// 32 bits, at no less than 32 bits a pixel, since it is shown and converted at
// that (16 megapixels cost 64 MB). Counted wide, never negative.
int64_t RDImageCost(int64_t Width, int64_t Height, int BitsPerPixel);

// The kinds of work a load does; the price of each is in loadmeter.cpp.
enum class TRDLoadWork : uint8_t {
    ReadCall,      // one read of the source (a system call for a file)
    ReadByte,      // a byte a reader takes from the source
    ReadBlock,     // 16 bytes brought into a read-ahead
    ParseByte,     // a byte a decoder scans for its markers and tables again, as each block brings them
    InflateByte,   // a byte out of an inflater
    DecodePixel,   // a pixel decoded
    ComposePixel,  // a pixel composed over another (frames, layers)
    CopyPixel,     // a pixel copied or converted
    ResamplePixel, // a pixel a resampler writes
    Record,        // a record, chunk, entry, frame or element parsed
    MemoryBlock,   // 16 bytes allocated and first touched
    ChildProcess,  // a decoder run in a child process
    DrawCall,      // a drawing operation set up: a shape, path, text output or blit, its pen and brush
    FillPixel,     // a pixel a hard-edged fill, pen or blit writes
    DrawPixel,     // a pixel an anti-aliased drawing touches: filled, stroked or blended
    BlurPixel,     // a pixel through one pass of a blur or shadow
    Glyph,         // a glyph shaped and placed
    ScanBlock,     // an 8 x 8 block one scan of a progressive JPEG passes over
    Unpriced,      // work no price covers: only the machine's measure judges it (tests)
    Count
};

// Counts Units of Kind; raises ERDLoadRefused (and trips the meter) past the
// budget or once the meter has tripped. Nothing outside a load.
void RDLoadWork(TRDLoadWork Kind, int64_t Units);
// The same, for callers that cannot let an exception pass (callbacks of C
// libraries): false where RDLoadWork would raise.
bool RDLoadWorkAllowed(TRDLoadWork Kind, int64_t Units) noexcept;
// The same for work measured in nanoseconds, counted as the whole units of
// Kind it comes to (the drawing kinds are priced by the nanosecond or more).
bool RDLoadNsAllowed(TRDLoadWork Kind, double Ns) noexcept;

// Asks before an allocation of Bytes within a load: allowed within the load's
// data floor, or when the bytes are within the pixel limit (at four bytes a
// pixel) and the file could fill them at the most any coding expands
// (RDLoadMostBytesPerByte). A reader with a tighter rule of its own asks
// RDImageDataAllowed as well. Counts the bytes as work (MemoryBlock). A refusal trips the
// meter with its reason. Always true outside a load.
bool RDLoadMemoryAllowed(int64_t Bytes) noexcept;
// The same for a buffer that grows to Bytes, of which Charged bytes are new.
bool RDLoadMemoryAllowed(int64_t Bytes, int64_t Charged) noexcept;
// Asks before a work buffer of Bytes is made (a painter's plane of the whole
// picture, a merge): the machine's measure is read, and false, with the
// meter tripped, when what the load has taken and the buffer together would
// pass its memory allowance, so that the refusal comes before the memory is
// touched. Always true outside a load.
bool RDLoadBufferAllowed(int64_t Bytes) noexcept;
inline constexpr int64_t RDLoadMostBytesPerByte = 4 * 4096;
// Allocations below this are not asked for: they cost what their caller's work does.
inline constexpr int64_t RDLoadSmallBytes = 64 * 1024;

// A picture drawn, not decoded (a metafile's, a vector object's raster): its
// size is asked for, not declared by data, so within this scope the memory rule
// is the floor and the pixel limit only, and its pixels add less to the
// budget; its drawing still counts as work.
class TRDLoadDrawing {
public:
    TRDLoadDrawing() noexcept;
    ~TRDLoadDrawing();
    TRDLoadDrawing(const TRDLoadDrawing&) = delete;
    TRDLoadDrawing& operator=(const TRDLoadDrawing&) = delete;
};

// A picture its reader judged alone by its codec's own data rule (a JPEG 2000
// layer among many: empty code-blocks take no bytes, past what any other
// coding gives) is allocated within this scope: the floor holds it whatever
// the load holds already; past the floor the limit and the file's bytes judge.
class TRDLoadOwnData {
public:
    TRDLoadOwnData() noexcept;
    ~TRDLoadOwnData();
    TRDLoadOwnData(const TRDLoadOwnData&) = delete;
    TRDLoadOwnData& operator=(const TRDLoadOwnData&) = delete;
};

// The file's bytes: a load's budget and its memory rule grow with the largest
// source it reads (the buffered read stream tells).
void RDLoadInput(int64_t Bytes) noexcept;
// Pixels the load delivers (a picture it allocates or holds): the budget grows
// with the largest such count, by less for a picture drawn (TRDLoadDrawing).
void RDLoadDeliver(int64_t Pixels) noexcept;
// The same for a codec whose decoding costs more a pixel than the budget's
// price (JPEG 2000's wavelets and coding passes): the budget grows by
// NsPerPixel a pixel instead, told before the codec works, since its own
// planes and passes come before the picture is made.
void RDLoadDeliverDear(int64_t Pixels, int64_t NsPerPixel) noexcept;
// Work the file's own data asks for, told from what it holds before the work
// is done (a progressive JPEG's scans over its blocks, its colour model, a
// codec's coding passes, frames composed one after another into one screen):
// the budget, and with it the clock's allowance, grows by Ns, summed over the
// load, so that a valid file is allowed what a reference decoder spends on
// it. A reader tells only work its coded data bounds (a scan needs its
// header's bytes, a frame its own), so that a few bytes cannot buy seconds.
void RDLoadExpect(int64_t Ns) noexcept;
int64_t RDLoadExpectedNs() noexcept;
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
// A unit's price of Kind, in nanoseconds of processor time.
int64_t RDLoadPrice(TRDLoadWork Kind) noexcept;

// A checkpoint where no work is priced (a loop whose cost no price covers):
// the machine's measure is read here as at every count. Raises ERDLoadRefused
// once the load is refused; the second form answers false instead.
void RDLoadCheckpoint();
bool RDLoadCheckpointAllowed() noexcept;
// A checkpoint between the pieces of one dear call (a long path stroked
// piece by piece), each worth a reading: the measure is read now, whatever
// was counted since the last reading. False, and the meter tripped, past the
// allowance.
bool RDLoadMeasureNowAllowed() noexcept;
// Work a later paint of what the load delivers will do (a layer drawn at its
// drawn size, a lens at its magnified area): no clock of the load can measure
// it, so it is priced and judged against the allowance at once. False, and
// the meter tripped, past it.
bool RDLoadPayLater(TRDLoadWork Kind, int64_t Units) noexcept;
int64_t RDLoadWorkLater() noexcept;
// Seconds more of a child process's processor time, counted as the load's own
// (a decoder run apart is judged as if it ran in the thread). False, and the
// meter tripped, past the allowance.
bool RDLoadChildSeconds(double Seconds) noexcept;
// The machine's measure of the load under way, as last read (0 outside a
// load): processor time in nanoseconds, the children's included, and memory
// taken in bytes; and what the load may spend of each.
int64_t RDLoadMeasuredNs() noexcept;
int64_t RDLoadMeasuredBytes() noexcept;
int64_t RDLoadTimeAllowanceNs() noexcept;
int64_t RDLoadMemoryAllowance() noexcept;

// The budget: a floor of about a second's work that every load may spend,
// whatever its size, so that no cheap valid file is refused; past it, the
// file's bytes and the pixels the load delivers pay, in the units of the work
// prices (nanoseconds). The machine's measure of processor time is held to
// it with half its floor again, and to no less than 1.9 floors
// (RDLoadTimeAllowanceNs), for a busy machine.
// Library-wide; a pixel limit of 0 or below lifts the budget with it.
inline constexpr int64_t RDLoadBaseBudget = 1'000'000'000;
// The floor of work, library-wide like the limit (tests set it small); the
// start-up puts the default back.
int64_t RDGetLoadBaseBudget();
void RDSetLoadBaseBudget(int64_t Ns);
// Priced work refuses a load only this many times over its budget: the
// prices are estimates, held within this factor of their cost by the price test.
inline constexpr int64_t RDLoadPricedMargin = 3;
// The memory allowance past the floor: twice the file's bytes, every picture
// the load holds at once (RDLoadHold, summed) at what it costs, and one
// working copy of the largest picture delivered; no less than that picture
// and its copy (8 bytes a pixel) where the load holds none. The budget
// follows the larger of the pixels held and the largest delivered.
inline constexpr int64_t RDLoadMemoryPerByte = 2;
inline constexpr int64_t RDLoadMemoryPerPixel = 8;
inline constexpr int64_t RDLoadBudgetPerByte = 40;
inline constexpr int64_t RDLoadBudgetPerPixel = 40;
// A picture drawn (TRDLoadDrawing) is asked for, not declared by data: its
// pixels pay for what making and handing it over costs, not for decoding, so
// that a few records asking for the largest picture cannot buy seconds.
inline constexpr int64_t RDLoadBudgetPerDrawnPixel = 4;

// The machine's processor time is read this many times as long: a slower
// machine, for the tests that hold valid files to a margin. Library-wide; 1
// unless a test sets it.
void RDSetLoadClockScale(double Scale) noexcept;
double RDGetLoadClockScale() noexcept;

// Opens and closes the meter with the outermost load scope (bitmap.cpp).
// Closing hands back to the system what the load freed: the release hook's
// caches (the freed image blocks kept for reuse) always, the heap's free
// pages when the load took much.
void RDLoadMeterOpen() noexcept;
void RDLoadMeterClose() noexcept;
// Installed by the library's start-up (a lower layer's caches of freed
// memory); nullptr for none.
void RDSetLoadReleaseHook(void (*Release)()) noexcept;
// Sets this thread's meter aside, closed, and puts it back (TRDLoadAside in
// bitmap.h): calls pair up, innermost first.
void RDLoadMeterSetAside();
void RDLoadMeterPutBack() noexcept;

} // namespace tess
