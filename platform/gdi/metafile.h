#pragma once
// Windows metafiles: enhanced (EMF) and standard (WMF) record lists played
// into a device context.
//
// A metafile handle owns a copy of the file's bytes; the Set... calls check
// the header and answer 0 for bytes that are not a metafile. Playback runs
// the records one by one through our own drawing calls: coordinates go
// through the file's world transform and mapping mode to the caller's
// rectangle, shapes are flattened to polygons there, so rotated and scaled
// pictures draw the same way as plain ones.
//
// Playback never reads outside a record: a record whose size runs past the
// end, a count larger than its record holds, an object index outside the
// table or a bitmap whose rows are not all there stops the playback, and the
// Play call answers false. What was drawn before stays. Nesting (saved
// states, object tables) is bounded, so no file makes an unbounded
// allocation. The target DC's own state is restored when playback ends.

#include "platform/gdi/gdi.h"

#include <cstddef>
#include <cstdint>

namespace tess {

struct HENHMETAFILE__;
struct HMETAFILE__;
using HENHMETAFILE = HENHMETAFILE__*;
using HMETAFILE = HMETAFILE__*;

using RECTL = RECT;
using SIZEL = SIZE;

// The first record of an enhanced metafile (the fields up to the reference
// device's size in millimetres; later versions add more behind them).
struct ENHMETAHEADER {
    DWORD iType = 0; // 1
    DWORD nSize = 0; // bytes of this record
    RECTL rclBounds; // device units, inclusive
    RECTL rclFrame;  // 0.01 mm, inclusive
    DWORD dSignature = 0;
    DWORD nVersion = 0;
    DWORD nBytes = 0; // of the whole file
    DWORD nRecords = 0;
    WORD nHandles = 0;
    WORD sReserved = 0;
    DWORD nDescription = 0;
    DWORD offDescription = 0;
    DWORD nPalEntries = 0;
    SIZEL szlDevice;      // reference device, pixels
    SIZEL szlMillimeters; // reference device, millimetres
};
static_assert(sizeof(ENHMETAHEADER) == 88);

constexpr DWORD EMR_HEADER = 1;
constexpr DWORD ENHMETA_SIGNATURE = 0x464D4520; // " EMF"

// The 18-byte header of a standard metafile, as stored (16-bit aligned).
#pragma pack(push, 2)
struct METAHEADER {
    WORD mtType = 1; // 1 memory, 2 disk
    WORD mtHeaderSize = 9;
    WORD mtVersion = 0x300;
    DWORD mtSize = 0; // in 16-bit words
    WORD mtNoObjects = 0;
    DWORD mtMaxRecord = 0;
    WORD mtNoParameters = 0;
};
// The 22-byte header in front of a placeable standard metafile: the picture's
// box in logical units and how many of those make an inch.
struct METAPLACEABLEHEADER {
    DWORD Key = 0; // METAPLACEABLE_KEY
    WORD Handle = 0;
    int16_t Left = 0, Top = 0, Right = 0, Bottom = 0;
    WORD Inch = 0;
    DWORD Reserved = 0;
    WORD Checksum = 0; // XOR of the ten words before it
};
#pragma pack(pop)
static_assert(sizeof(METAHEADER) == 18);
static_assert(sizeof(METAPLACEABLEHEADER) == 22);
constexpr DWORD METAPLACEABLE_KEY = 0x9AC6CDD7;

// Enhanced metafiles. Size bytes from Data (copied); 0 when they do not
// start with a valid header record.
HENHMETAFILE SetEnhMetaFileBits(UINT Size, const BYTE* Data);
// Copies up to Size bytes of the header; Header null gives the size needed.
UINT GetEnhMetaFileHeader(HENHMETAFILE Handle, UINT Size, ENHMETAHEADER* Header);
// Copies the file's bytes; Data null gives their count.
UINT GetEnhMetaFileBits(HENHMETAFILE Handle, UINT Size, BYTE* Data);
BOOL DeleteEnhMetaFile(HENHMETAFILE Handle);
// Plays the records so that the picture frame fills Rect (logical
// coordinates of hdc). False for a damaged record or a bad handle.
BOOL PlayEnhMetaFile(HDC hdc, HENHMETAFILE Handle, const RECT* Rect);

// Standard metafiles: the records after the 18-byte header (a placeable
// header in front is not part of them: pass the bytes after it).
HMETAFILE SetMetaFileBitsEx(UINT Size, const BYTE* Data);
UINT GetMetaFileBitsEx(HMETAFILE Handle, UINT Size, void* Data);
BOOL DeleteMetaFile(HMETAFILE Handle);
// Plays the records with logical units as pixels of hdc.
BOOL PlayMetaFile(HDC hdc, HMETAFILE Handle);
// Plays the records as into an anisotropic mapping whose window is Picture
// (the file's own window records replace it) and whose viewport is Rect:
// what a placeable file's box shows fills Rect.
BOOL PlayMetaFileInRect(HDC hdc, HMETAFILE Handle, const RECT* Picture, const RECT* Rect);
// The window a standard metafile sets for itself (its first window origin
// and extent records); false when it sets no extent.
BOOL GetMetaFileWindow(HMETAFILE Handle, RECT* Window);

// Why the last Play... call on the calling thread answered false: a damaged
// record (or a bad handle), or drawing the load's meter refused (or a path
// past its bound).
enum class TMetaPlayFailure { None, Damaged, TooMuchWork };
TMetaPlayFailure GetLastMetaPlayFailure();

// The placeable header's checksum over its first ten words.
WORD MetaPlaceableChecksum(const METAPLACEABLEHEADER& Header);

} // namespace tess
