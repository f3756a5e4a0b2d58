#pragma once
// What a load's refusal says of its file (the meter is in loadmeter.h, and
// this answer is defined beside it): a load refused for what it costs is a
// file too large or too complex to open, not a damaged one.

namespace tess {

// Whether Reason, a load's refusal in the meter's words (RDLoadRefusal, as a
// failed load keeps them), was for what the load costs: its processor time,
// memory or priced work, a later paint, or the pixel limit. False for data
// that cannot fill what they claim, and for any words not the meter's.
bool RDLoadRefusedForCost(const char* Reason) noexcept;

} // namespace tess
