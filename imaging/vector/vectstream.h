#pragma once
// Object records of vector streams: one record per object, fields gated by the
// stream's one-character version ("1" to "Q" in ASCII order; written "Q"), and
// the zlib object block that holds the object count and the records.
//
// Reading never trusts the data: every length and count must be backed by
// bytes actually present, character formats and bitmap indexes must point into
// their lists, groups nest at most kVectMaxNesting deep, and an extension whose
// class is not registered stops the read (its data has no length to skip). A
// failed read returns false with a short reason; the records delivered before
// it stay with the caller. Within a load each record is work the load's meter
// counts, and a refusal raises ERDLoadRefused (imaging/core/loadmeter.h).
//
// An object block of a few bytes may inflate to far more records than it
// holds: what the objects read take in memory is paid for by the block's own
// bytes above the data floor (RDImageDataAllowed), and the block tells how
// many of its bytes carry what is drawn (names and user data do not).

#include "imaging/vector/vectobject.h"
#include "platform/sys/stream.h"

#include <functional>
#include <string>

namespace tess {

constexpr char kVectVersionFirst = '1';
constexpr char kVectVersionCurrent = 'Q';
constexpr int kVectMaxNesting = 32;
// No single text, list or point array of a record is larger.
constexpr int64_t kVectMaxBlock = int64_t(1) << 28;

class TRododUzVect;

struct TRDVectReadContext {
    TRododUzVect* Owner = nullptr; // the view extension objects are read for
    char Version = kVectVersionCurrent;
    int BitmapCount = 0;                      // entries of the shared-bitmap list read so far
    const LOGFONT* DefaultFont = nullptr;     // the default object's font, for rulers and angles without one
    std::function<void(TRDVectObject&&)> Add; // receives every object, group members one by one
    std::string Reason;                       // why the read failed
    // Counted while reading: records (groups and members included), and the
    // bytes of what is never drawn (names, user data, file and class names).
    int64_t Records = 0;
    int64_t UndrawnBytes = 0;
    // Set by RDLoadVectObjectBlock: the block's bytes in the stream, and the
    // share of them that carries what is drawn.
    int64_t BlockBytes = 0;
    int64_t PictureBytes = 0;
};

// Memory one object read takes beyond the bytes of its texts and lists.
int64_t RDVectObjectMemory();

// Writes one record in the current version; Handle goes first.
void RDSaveVectObject(TStream* Stream, const TRDVectObject& Object, int32_t Handle);
// Reads one record (and, for a group, its members); false when it does not fit.
bool RDLoadVectObject(TStream* Stream, TRDVectReadContext& Context);

// The object block: a zlib stream of the object count and the records.
void RDSaveVectObjectBlock(TStream* Stream, const std::vector<const TRDVectObject*>& Objects);
bool RDLoadVectObjectBlock(TStream* Stream, TRDVectReadContext& Context);

// True when the 4 bytes at the position are "RDV" and a version "1" to "Q";
// the position is restored.
bool RDTryRDVStream(TStream* Stream);

} // namespace tess
