#include "imaging/core/utils.h"

#include "imaging/core/bitmap.h"
#include "platform/classlib/controls.h"
#include "platform/classlib/graphics.h"
#include "platform/kernel/largeblocks.h"
#include "platform/sys/exception.h"
#include "platform/sys/stream.h"
#include "platform/sys/sysutils.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <ostream>
#include <sys/sysinfo.h>
#include <vector>

namespace tess {

namespace {

constexpr uint8_t MakeReversed(uint8_t b) {
    uint8_t r = 0;
    for (int i = 0; i < 8; ++i)
        if (b & (1 << i)) r |= uint8_t(0x80 >> i);
    return r;
}

struct ReverseTable {
    uint8_t v[256];
    constexpr ReverseTable() : v() {
        for (int i = 0; i < 256; ++i) v[i] = MakeReversed(uint8_t(i));
    }
};
constexpr ReverseTable kReversed;

// The C library's separator: what snprintf writes.
char LocaleDecimalSeparator() {
    const std::lconv* lc = std::localeconv();
    return (lc && lc->decimal_point && lc->decimal_point[0]) ? lc->decimal_point[0] : '.';
}

// The class library reads numbers with its own separator; a text written with
// another one is read by exchanging the two characters first.
bool TextToFloatWith(const std::string& Text, char Sep, double& Value) {
    if (Sep == DecimalSeparator) return TextToFloat(Text, Value);
    std::string t = Text;
    for (char& c : t) {
        if (c == Sep) c = DecimalSeparator;
        else if (c == DecimalSeparator) c = Sep;
    }
    return TextToFloat(t, Value);
}

} // namespace

// ---- byte order and bits

void RDReverseByteBits(uint8_t& B) { B = kReversed.v[B]; }

void RDReverseDWordBits(uint32_t& D) {
    D = (uint32_t(kReversed.v[D & 0xFF]) << 24) | (uint32_t(kReversed.v[(D >> 8) & 0xFF]) << 16) |
        (uint32_t(kReversed.v[(D >> 16) & 0xFF]) << 8) | kReversed.v[D >> 24];
}

int32_t RDBitFieldWidth(uint32_t Mask) {
    if (Mask == 0) return 0;
    while (!(Mask & 1)) Mask >>= 1;
    int32_t n = 0;
    while (Mask & 1) {
        ++n;
        Mask >>= 1;
    }
    return n;
}

int32_t RDBitFieldShift(uint32_t N) {
    if (N == 0) return -1;
    int32_t high = 31;
    while (!(N & (1u << high))) --high;
    return (N & (N - 1)) == 0 ? high : high + 1;
}

int32_t RDIntPowerOfTwo(int32_t Bits, int32_t Count) {
    uint32_t factor = 1u << (uint32_t(Bits) & 31);
    uint32_t r = 1;
    for (int32_t i = 0; i < Count; ++i) r *= factor;
    return int32_t(r);
}

// ---- row lengths

int64_t RDBitmapRowLen(int32_t Width, int32_t BitsPerPixel, int32_t Alignment) {
    int64_t bits = int64_t(Width) * BitsPerPixel;
    if (Alignment == 32) return ((bits + 31) / 32) * 4;
    if (Alignment < 8) Alignment = 8; // no row shorter than whole bytes
    return ((bits + Alignment - 1) / Alignment) * (Alignment / 8);
}

int32_t RDPixelFormatToBitCount(int32_t Format) {
    static constexpr int32_t kBits[] = {0, 1, 4, 8, 15, 16, 24, 32};
    int32_t f = Format & 0x7F;
    return f < 8 ? kBits[f] : 0;
}

int64_t RDPixelFormatRowLen(int32_t Width, int32_t Format) {
    return RDBitmapRowLen(Width, RDPixelFormatToBitCount(Format), 32);
}

// ---- numbers

long double RDPower(long double Base, long double Exponent) {
    if (Exponent == 0) return 1;
    if (Base == 0 && Exponent > 0) return 0;
    if (Exponent != std::trunc(Exponent) || std::fabs(Exponent) > 2147483647.0L)
        return std::exp(Exponent * std::log(Base));
    int64_t n = int64_t(std::fabs(Exponent));
    long double result = 1, x = Base;
    while (n > 0) {
        if (n & 1) result *= x;
        x *= x;
        n >>= 1;
    }
    return Exponent < 0 ? 1 / result : result;
}

// ---- text and values

double RDStrToFloatDef(const std::string& Text, double Default, char Separator) {
    double v;
    if (TextToFloatWith(Text, Separator, v)) return v;
    std::string other = Text;
    size_t comma = other.find(',');
    if (comma != std::string::npos) {
        other[comma] = '.';
    } else {
        size_t dot = other.find('.');
        if (dot == std::string::npos) return Default;
        other[dot] = ',';
    }
    return TextToFloatWith(other, Separator, v) ? v : Default;
}

double RDStrToFloatDef(const std::string& Text, double Default) {
    return RDStrToFloatDef(Text, Default, DecimalSeparator);
}

double RDWideStrToFloatDef(const std::wstring& Text, double Default) {
    return RDStrToFloatDef(UTF8Encode(Text), Default);
}

std::string RDFloatToStrDot(double Value) {
    if (std::isnan(Value)) return "NAN";
    if (std::isinf(Value)) return Value > 0 ? "INF" : "-INF";
    if (Value == 0) return "0";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", Value);
    std::string s = buf;
    // Whatever the C locale's separator, the text uses ".".
    const char sep = LocaleDecimalSeparator();
    for (char& c : s)
        if (c == ',' || c == sep) c = '.';
    // Exponent as the class library writes it: "1E20", "1.5E-7".
    size_t e = s.find('e');
    if (e != std::string::npos) {
        std::string mant = s.substr(0, e);
        int exp = std::atoi(s.c_str() + e + 1);
        s = mant + "E" + std::to_string(exp);
    }
    return s;
}

std::wstring RDFloatToWideStrDot(double Value) { return UTF8Decode(RDFloatToStrDot(Value)); }

std::string RDFloatToStrF(double Value, TFloatFormat Format, int32_t Precision, int32_t Digits) {
    return FloatToStrF(Value, Format, Precision, Digits);
}

std::wstring RDRemoveControlChars(const std::wstring& Text) {
    std::wstring r;
    r.reserve(Text.size());
    for (wchar_t c : Text)
        if (c >= 32 && c != 127) r += c;
    return r;
}

std::string RDColorToRGBText(uint32_t Color) {
    return std::to_string((Color >> 16) & 0xFF) + "," + std::to_string((Color >> 8) & 0xFF) + "," +
           std::to_string(Color & 0xFF);
}

void RDRGBTextToColor(const std::string& Text, TRGB& RGB) {
    if (Text.empty()) return;
    uint8_t* channels[3] = {&RGB.R, &RGB.G, &RGB.B};
    size_t start = 0;
    for (int field = 0; field < 3; ++field) {
        size_t comma = Text.find(',', start);
        std::string part = Text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        *channels[field] = uint8_t(RDStrToIntDef(RDTrim(part), 0));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
}

std::wstring RDBoolToWideStr(bool B) { return B ? L"1" : L"0"; }

bool RDWideStrToBool(const std::wstring& Text) {
    std::string u = UpperCase(UTF8Encode(Text));
    return u == "1" || u == "TRUE" || u == "T";
}

std::string RDTrim(const std::string& S) { return Trim(S); }
std::string RDUpperCase(const std::string& S) { return UpperCase(S); }
std::string RDLowerCase(const std::string& S) { return LowerCase(S); }
std::string RDIntToStr(int64_t Value) { return IntToStr(Value); }
int32_t RDStrToIntDef(const std::string& S, int32_t Default) { return StrToIntDef(S, Default); }
std::string RDCopy(const std::string& S, int32_t Index, int32_t Count) { return Copy(S, Index, Count); }
std::string RDIntToHex(int32_t Value, int32_t Digits) { return IntToHex(Value, Digits); }
std::string RDIntToHex(int64_t Value, int32_t Digits) { return IntToHex(Value, Digits); }
int32_t RDPos(const std::string& Sub, const std::string& S) { return Pos(Sub, S); }

std::string RDExtractFileExt(const std::string& Name, bool WithDot) {
    std::string ext = LowerCase(ExtractFileExt(Name));
    return WithDot || ext.empty() ? ext : ext.substr(1);
}

std::wstring RDExtractFileExtW(const std::wstring& Name, bool WithDot) {
    size_t dot = Name.find_last_of(L"./");
    if (dot == std::wstring::npos || Name[dot] != L'.') return {};
    std::wstring ext = Name.substr(WithDot ? dot : dot + 1);
    // ASCII letters only, as the narrow form: the process locale must not decide
    // which extensions match.
    for (wchar_t& c : ext)
        if (c >= L'A' && c <= L'Z') c = wchar_t(c - L'A' + L'a');
    return ext;
}

char* RDStrNew(const char* P) {
    if (!P || !*P) return nullptr;
    size_t n = std::strlen(P) + 1;
    auto* r = static_cast<char*>(std::malloc(n));
    if (r) std::memcpy(r, P, n);
    return r;
}

// ---- files, system and memory

bool RDFileExists(const std::string& Name) { return FileExists(Name); }

bool RDDirectoryExists(const std::string& Name) { return DirectoryExists(Name); }

bool RDForceDirectories(const std::string& Path) {
    if (Path.empty()) throw Exception("Cannot Create Directory");
    return ForceDirectories(Path);
}

TRDStorageTestHooks RDStorageTestHooks;

namespace {
bool Refused(int64_t Size) {
    return RDStorageTestHooks.FailAllocation && RDStorageTestHooks.FailAllocation(uint64_t(Size));
}
} // namespace

int64_t RDGetMemory(bool Available) {
    if (RDStorageTestHooks.MemoryStatus) return int64_t(RDStorageTestHooks.MemoryStatus(Available));
    if (Available) {
        // MemAvailable counts reclaimable caches, which sysinfo's free figure does not.
        std::ifstream meminfo("/proc/meminfo");
        std::string key;
        int64_t kb;
        std::string unit;
        while (meminfo >> key >> kb) {
            std::getline(meminfo, unit);
            if (key == "MemAvailable:") return kb * 1024;
        }
    }
    const auto read = [Available] {
        struct sysinfo si;
        if (::sysinfo(&si) != 0) return int64_t(0);
        uint64_t unit = si.mem_unit ? si.mem_unit : 1;
        return int64_t((Available ? uint64_t(si.freeram) : uint64_t(si.totalram)) * unit);
    };
    if (Available) return read();
    // The machine's memory stays what it was: read once, not with a system
    // call for every bitmap made (a file of many layers makes one for each).
    static const int64_t total = read();
    return total;
}

int32_t RDGetURLType(const std::string& URL) {
    std::string u = LowerCase(URL);
    if (u.rfind("http://", 0) == 0) return 1;
    if (u.rfind("https://", 0) == 0) return 2;
    if (u.rfind("ftp://", 0) == 0) return 3;
    return 0;
}

bool RDEqualGUID(const void* A, const void* B) { return std::memcmp(A, B, 16) == 0; }

HWND RDFindHandle(TComponent* Component) {
    for (TComponent* c = Component; c != nullptr; c = c->GetOwner()) {
        if (auto* control = dynamic_cast<TWinControl*>(c))
            return control->HandleAllocated() ? control->GetHandle() : nullptr;
    }
    return nullptr;
}

namespace {
// Larger than any machine's memory: refused outright instead of asked of the heap.
constexpr int64_t kMaxBlock = int64_t{1} << 40;
} // namespace

void RDGetMemNil(void*& P, int64_t Size) {
    P = nullptr;
    if (Size <= 0 || Size > kMaxBlock || Refused(Size)) return;
    P = std::malloc(size_t(Size));
}

void* RDGlobalAllocZero(int64_t Size) {
    if (Size <= 0 || Size > kMaxBlock || Refused(Size)) return nullptr;
    return std::calloc(1, size_t(Size));
}

void RDGlobalFreeNil(void*& P) {
    std::free(P);
    P = nullptr;
}

namespace {
// The tag sits in the last byte of a 16-byte header, so the block stays aligned
// for any pixel or codec structure placed in it. A mapped block keeps its
// mapped length in the header's first bytes; a heap block has 0 there.
constexpr size_t kLargeHeader = 16;

void SetHeader(uint8_t* Base, uint8_t Tag, size_t Mapped) {
    std::memcpy(Base, &Mapped, sizeof Mapped);
    Base[kLargeHeader - 1] = Tag;
}

// Images from one huge page up take mappings of their own: a few megabytes
// of 4 KiB pages cost more in first touches than their decoding (a bilevel
// page, a small photograph), a virtual machine's faults above all.
constexpr uint64_t kImageMapFrom = LargeBlockAlignment;

// Global memory for a whole image: its own huge-page mapping, or the heap's
// zero-filled memory for the smaller blocks.
uint8_t* GlobalLarge(int64_t Bytes, size_t& Mapped) {
    Mapped = 0;
    if (uint64_t(Bytes) < kImageMapFrom) return static_cast<uint8_t*>(RDGlobalAllocZero(Bytes));
    if (Refused(Bytes)) return nullptr;
    return static_cast<uint8_t*>(AllocLargeBlock(size_t(Bytes), Mapped));
}
} // namespace

void* RDAllocLarge(int64_t Size) {
    if (Size < 0 || Size > kMaxBlock) return nullptr;
    int64_t bytes = Size + int64_t(kLargeHeader);
    size_t mapped = 0;
    void* block = nullptr;
    uint8_t tag = 0;
    if (Size < RDLargeBlockThreshold) RDGetMemNil(block, bytes);
    auto* base = static_cast<uint8_t*>(block);
    if (!base) {
        base = GlobalLarge(bytes, mapped);
        tag = 1;
    }
    if (!base) return nullptr;
    SetHeader(base, tag, mapped);
    return base + kLargeHeader;
}

void RDFreeLarge(void*& P) {
    if (!P) return;
    uint8_t* base = static_cast<uint8_t*>(P) - kLargeHeader;
    size_t mapped = 0;
    std::memcpy(&mapped, base, sizeof mapped);
    // Both tags of heap blocks end in the same C heap here.
    if (mapped) FreeLargeBlock(base, mapped);
    else std::free(base);
    P = nullptr;
}

// ---- Base64

void RDEncodeBase64ToText(TStream* Stream, std::ostream& TextFile, int32_t LineLength) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const int32_t groupsPerLine = std::max(1, (LineLength + 3) / 4);
    uint8_t in[3 * 1024];
    uint8_t carry[3];
    int carried = 0;
    int32_t groups = 0;
    std::string line;
    auto emit = [&](const uint8_t* g, int n) {
        uint32_t v = (uint32_t(g[0]) << 16) | (n > 1 ? uint32_t(g[1]) << 8 : 0) | (n > 2 ? g[2] : 0);
        line += kAlphabet[(v >> 18) & 63];
        line += kAlphabet[(v >> 12) & 63];
        line += n > 1 ? kAlphabet[(v >> 6) & 63] : '=';
        line += n > 2 ? kAlphabet[v & 63] : '=';
        if (++groups == groupsPerLine) {
            TextFile << line << '\n';
            line.clear();
            groups = 0;
        }
    };
    for (;;) {
        int64_t got = Stream->Read(in, sizeof in);
        if (got <= 0) break;
        int64_t i = 0;
        while (carried > 0 && carried < 3 && i < got) carry[carried++] = in[i++];
        if (carried == 3) {
            emit(carry, 3);
            carried = 0;
        }
        for (; i + 3 <= got; i += 3) emit(in + i, 3);
        while (i < got) carry[carried++] = in[i++];
    }
    if (carried > 0) emit(carry, carried);
    if (!line.empty()) TextFile << line << '\n';
}

// ---- class-library bitmaps and fonts

void RDSetGrayPalette(TBitmap* Bitmap) {
    if (!Bitmap || Bitmap->GetPixelFormat() != pf8bit) return;
    std::vector<RGBQUAD> table(256);
    for (int i = 0; i < 256; ++i) table[size_t(i)] = RGBQUAD{uint8_t(i), uint8_t(i), uint8_t(i), 0};
    Bitmap->SetColorTable(table);
}

bool RDIsGrayPaletteBitmap(TBitmap* Bitmap) {
    if (!Bitmap) return false;
    std::vector<RGBQUAD> table = Bitmap->GetColorTable();
    if (table.empty()) return false;
    for (size_t i = 0; i < table.size(); ++i) {
        const RGBQUAD& q = table[i];
        if (q.rgbRed != i || q.rgbGreen != i || q.rgbBlue != i) return false;
    }
    return true;
}

void RDCopyClassPalette(TBitmap* Bitmap, TRDBitmap* RDBitmap) {
    if (!Bitmap || !RDBitmap || Bitmap->GetPixelFormat() != pf8bit || RDBitmap->GetPixelFormat() != rd8p) return;
    std::vector<RGBQUAD> table = Bitmap->GetColorTable();
    for (size_t i = 0; i < table.size(); ++i)
        RDBitmap->SetPaletteColor(int(i), TRGB{table[i].rgbBlue, table[i].rgbGreen, table[i].rgbRed});
}

TFontStyles RDLogFontToFontStyles(const LOGFONT* LogFont) {
    TFontStyles styles = 0;
    if (!LogFont) return styles;
    if (LogFont->lfWeight >= FW_BOLD) styles |= fsBold;
    if (LogFont->lfItalic) styles |= fsItalic;
    if (LogFont->lfUnderline) styles |= fsUnderline;
    if (LogFont->lfStrikeOut) styles |= fsStrikeOut;
    return styles;
}

} // namespace tess
