#pragma once
// One ICC colour profile: its raw bytes, the description and notice texts found in
// them, an open colour-management profile and a cached transform to another profile.

#include "imaging/core/defs.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tess {

class TStream;
class TRDBitmap;
class TRDInkGrid;
struct HPROFILE__;
struct HTRANSFORM__;

// Pixel layouts of TRDICC::Transform.
inline constexpr int rdiccRGB = 0;      // red, green, blue bytes
inline constexpr int rdiccBGR = 1;      // blue, green, red bytes
inline constexpr int rdiccCMYKInv = 2;  // four bytes, each stored as 255 - value
inline constexpr int rdiccCMYK6 = 3;    // cyan, magenta, yellow, black, two bytes left alone
inline constexpr int rdiccLab = 4;      // L byte, a and b signed bytes
inline constexpr int rdiccGray = 5;     // one byte
inline constexpr int rdiccRGB16LE = 6;  // three 16-bit little-endian values
inline constexpr int rdiccRGB16BE = 7;  // three 16-bit big-endian values
inline constexpr int rdicc3Channel = 8; // three bytes of another space (YCbCr)

// True when colour management can be used.
bool RDICCAvailable();

class TRDICC {
public:
    TRDICC();
    ~TRDICC();
    TRDICC(const TRDICC&) = delete;
    TRDICC& operator=(const TRDICC&) = delete;

    // Empty when the load under way refuses the profile's memory (imaging/core/loadmeter.h).
    void LoadFromBuffer(const void* Data, int Length);
    // Opens the system's sRGB profile; the raw bytes and texts stay empty.
    void LoadSystemSRGB();
    void Assign(const TRDICC* Source);
    void Clear();
    bool IsValid() const { return FProfile != nullptr; }
    // The raw length as 4 bytes little-endian unless RawOnly, then the raw bytes.
    void SaveToStream(TStream* Stream, bool RawOnly) const;

    bool IsTransforming() const { return FTransform != nullptr; }
    void FreeTransform();
    // Converts Count pixels from this profile to Dest's. The transform is kept for
    // later calls with the same layouts, intent and flags. True when a transform is
    // open after the call. CMYK bytes to RGB bytes go through a lookup grid
    // sampled from the transform when it opens, within a level or two of it.
    bool Transform(TRDICC* Dest, int InputLayout, int OutputLayout, int Intent, int Flags, const void* Input,
                   void* Output, int Count);

    // Converts Bitmap in place from this profile to Dest's and to DestPixelFormat
    // (rd8g, rd24RGB, rdCMYK, rdRGB48, rdCIELab on both sides). False, the bitmap
    // unchanged, for another format or when the profiles do not join.
    bool ConvertBitmap(TRDBitmap* Bitmap, TRDPixelFormat DestPixelFormat, TRDICC* Dest);

    const std::vector<uint8_t>& GetRaw() const { return FRaw; }
    int GetRawLength() const { return static_cast<int>(FRaw.size()); }

    bool Applied = false; // a transform has been released since the last Clear
    std::string Description;
    std::string Notice;

private:
    void OpenRaw();
    void ReadTexts();
    void SampleGrid(int OutputLayout);

    std::vector<uint8_t> FRaw;
    HPROFILE__* FProfile = nullptr;
    HTRANSFORM__* FTransform = nullptr;
    std::unique_ptr<TRDInkGrid> FGrid; // FTransform sampled, for ink rows to RGB rows
    int FKeyInput = -1, FKeyOutput = -1, FKeyIntent = -1, FKeyFlags = -1;
};

} // namespace tess
