#pragma once
// Millisecond tick count: 32-bit and wrapping after about 49.7 days, like the
// system count the timers and time-outs are written against. The clock behind
// it can be replaced so tests can step time by hand.

#include <cstdint>

#include "platform/sys/wintypes.h"

namespace tess {

// A clock answering milliseconds since some fixed start.
using TTickClock = uint64_t (*)();

// Milliseconds from the installed clock, truncated to 32 bits.
DWORD GetTickCount();
// The same count without truncation.
uint64_t GetTickCount64();

// Installs a clock for the whole program (nullptr restores the monotonic system
// clock). Returns the clock that was installed before.
TTickClock SetTickClock(TTickClock Clock);

// Elapsed milliseconds from Start to Now, correct across one wrap of the count.
constexpr DWORD TickDiff(DWORD Start, DWORD Now) { return Now - Start; }

} // namespace tess
