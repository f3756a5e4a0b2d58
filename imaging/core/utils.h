#pragma once
// Small shared routines of the image library: byte order and bit fields, row
// lengths, numbers and their texts ("." as decimal separator whatever the
// locale), file and memory queries, the large-block allocator and Base64 text.

#include "imaging/core/defs.h"
#include "platform/sys/byteorder.h"
#include "platform/sys/sysutils.h"
#include "platform/sys/wintypes.h"

#include <cstdint>
#include <iosfwd>
#include <string>

namespace tess {

class TComponent;

class TStream;
class TBitmap;
class TRDBitmap;
struct LOGFONT;
using TFontStyles = unsigned;

// ---- byte order and bits

// The two low bytes exchanged; the upper 16 bits stay.
inline uint32_t RDSwapWord(uint32_t V) { return (V & 0xFFFF0000u) | ((V & 0xFF) << 8) | ((V >> 8) & 0xFF); }
inline uint32_t RDSwapDWord(uint32_t V) { return Swap32(V); }
// BigEndian: the swapped low 16 bits with the upper bits cleared; otherwise V.
inline uint32_t RDSwapWordIf(uint32_t V, bool BigEndian) { return BigEndian ? RDSwapWord(V) & 0xFFFFu : V; }
inline uint32_t RDSwapDWordIf(uint32_t V, bool BigEndian) { return BigEndian ? RDSwapDWord(V) : V; }
void RDReverseByteBits(uint8_t& B);
void RDReverseDWordBits(uint32_t& D);
// Consecutive set bits from the lowest set bit; 0 for 0.
int32_t RDBitFieldWidth(uint32_t Mask);
// Bits needed for N colours; -1 for 0.
int32_t RDBitFieldShift(uint32_t N);
// (2^Bits)^Count in 32 bits; 1 when Count <= 0.
int32_t RDIntPowerOfTwo(int32_t Bits, int32_t Count);

// ---- row lengths

int64_t RDBitmapRowLen(int32_t Width, int32_t BitsPerPixel, int32_t Alignment = 32);
// Format is the class library's bitmap pixel-format ordinal (pfDevice 0,
// pf1bit 1, pf4bit 2, pf8bit 3, pf15bit 4, pf16bit 5, pf24bit 6, pf32bit 7).
int32_t RDPixelFormatToBitCount(int32_t Format);
int64_t RDPixelFormatRowLen(int32_t Width, int32_t Format);

// ---- numbers

long double RDPower(long double Base, long double Exponent);
inline int32_t RDIfThen(bool Condition, int32_t A, int32_t B) { return Condition ? A : B; }
inline double RDIfThenFloat(bool Condition, double A, double B) { return Condition ? A : B; }

// ---- text and values

// The number in Text with the locale's decimal separator, else with the other
// of "," and "."; Default when neither reads. Never raises.
double RDStrToFloatDef(const std::string& Text, double Default);
double RDStrToFloatDef(const std::string& Text, double Default, char Separator);
double RDWideStrToFloatDef(const std::wstring& Text, double Default);
// Shortest general text (15 significant digits) with "." as separator.
std::string RDFloatToStrDot(double Value);
// The class library's FloatToStrF (DecimalSeparator as separator).
std::string RDFloatToStrF(double Value, TFloatFormat Format, int32_t Precision, int32_t Digits);
std::wstring RDFloatToWideStrDot(double Value);
// Without characters below 32 and without 127.
std::wstring RDRemoveControlChars(const std::wstring& Text);
// Color is a packed RGB value (red in bits 16-23): "r,g,b".
std::string RDColorToRGBText(uint32_t Color);
// Up to three comma-separated integers into red, green, blue; missing fields
// leave their channel unchanged.
void RDRGBTextToColor(const std::string& Text, TRGB& RGB);
std::wstring RDBoolToWideStr(bool B);
bool RDWideStrToBool(const std::wstring& Text);

std::string RDTrim(const std::string& S);
std::string RDUpperCase(const std::string& S);
std::string RDLowerCase(const std::string& S);
std::string RDIntToStr(int64_t Value);
// Decimal, or hexadecimal after "$" or "0x"; Default when S is not a 32-bit number.
int32_t RDStrToIntDef(const std::string& S, int32_t Default);
// Count characters from the 1-based Index.
std::string RDCopy(const std::string& S, int32_t Index, int32_t Count);
// Upper-case hexadecimal, at least Digits long; a negative 32-bit value gives its 32-bit pattern.
std::string RDIntToHex(int32_t Value, int32_t Digits);
std::string RDIntToHex(int64_t Value, int32_t Digits);
// 1-based position of Sub in S; 0 when absent.
int32_t RDPos(const std::string& Sub, const std::string& S);
// The lower-cased extension, with or without its dot.
std::string RDExtractFileExt(const std::string& Name, bool WithDot);
std::wstring RDExtractFileExtW(const std::wstring& Name, bool WithDot);
// A malloc copy of a zero-terminated text (release with std::free); nullptr for nullptr
// or an empty text.
char* RDStrNew(const char* P);

// ---- files, system and memory

bool RDFileExists(const std::string& Name);
bool RDDirectoryExists(const std::string& Name);
// Creates a folder and its missing parents. Raises Exception "Cannot Create
// Directory" for an empty path; false when the folder could not be made.
bool RDForceDirectories(const std::string& Path);
// Seams through which tests provoke what a machine seldom shows. Null means the real thing.
struct TRDStorageTestHooks {
    // True makes a request for a memory block of Size bytes fail.
    bool (*FailAllocation)(uint64_t Size) = nullptr;
    // Replaces the system's figure of total (Available false) or available memory.
    uint64_t (*MemoryStatus)(bool Available) = nullptr;
};
extern TRDStorageTestHooks RDStorageTestHooks;

// Physical memory in bytes, available or total; 0 when unknown.
int64_t RDGetMemory(bool Available);
// 1 "http://", 2 "https://", 3 "ftp://", else 0 (any letter case).
int32_t RDGetURLType(const std::string& URL);
bool RDEqualGUID(const void* A, const void* B);
// The window of the first windowed control met walking from Component up its
// owners; null when there is none or its window does not exist yet (it is
// never created here).
HWND RDFindHandle(TComponent* Component);

// A malloc block, nullptr instead of an exception.
void RDGetMemNil(void*& P, int64_t Size);
void* RDGlobalAllocZero(int64_t Size);
void RDGlobalFreeNil(void*& P);
// A block preceded by a tag byte telling how to free it: below 1 MiB from the
// heap (tag 0), else, or when the heap fails, zero-filled (tag 1). nullptr when
// no memory can be had. The block is 16-byte aligned. Whole-image sizes come
// from huge-page mappings that are kept for reuse (platform/kernel/largeblocks.h).
void* RDAllocLarge(int64_t Size);
void RDFreeLarge(void*& P);
constexpr int64_t RDLargeBlockThreshold = 1048576;

// ---- class-library bitmaps and fonts

// The 256-entry grey ramp (i, i, i) as the colour table of an 8-bit bitmap.
void RDSetGrayPalette(TBitmap* Bitmap);
// Every colour-table entry is (i, i, i) at its index i; false without a table.
bool RDIsGrayPaletteBitmap(TBitmap* Bitmap);
// A pf8bit Bitmap's colour table into an rd8p RDBitmap's palette.
void RDCopyClassPalette(TBitmap* Bitmap, TRDBitmap* RDBitmap);
// Bold from weight 700, italic, underline, strike-out; empty for null.
TFontStyles RDLogFontToFontStyles(const LOGFONT* LogFont);

// ---- Base64

// Writes the bytes from Stream's position to its end as Base64 text, in lines
// of ceil(LineLength / 4) groups, each line ended by "\n".
void RDEncodeBase64ToText(TStream* Stream, std::ostream& TextFile, int32_t LineLength);

} // namespace tess
