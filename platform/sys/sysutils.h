#pragma once
// The class library's run-time routines: text, numbers and their formatting,
// files, folders and paths. Paths use "/" as the folder separator; strings are
// UTF-8. Positions in the Pos/Copy helpers count from 1, as the callers expect.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace tess {

// ---- Library-wide number settings (defaults until GetLocaleFormatSettings runs)

inline char DecimalSeparator = '.';
// A string: some locales group digits with a multi-byte space. Both defined
// once in sysutils.cpp, so that not every includer has a static initialiser.
extern std::string ThousandSeparator;
extern std::string CurrencyString;
// 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $".
inline int CurrencyFormat = 0;
// 0 "($1)", 1 "-$1", 2 "$-1", 3 "$1-", 4 "(1$)", 5 "-1$", 6 "1-$", 7 "1$-",
// 8 "-1 $", 9 "-$ 1", 10 "1 $-", 11 "$ 1-", 12 "$ -1", 13 "1- $", 14 "($ 1)", 15 "(1 $)".
inline int NegCurrFormat = 1;
inline int CurrencyDecimals = 2;

// Reads the number, currency, date and time settings from the user's locale
// (LC_ALL, then the category variable, then LANG). Call once at start-up;
// settings a locale does not give keep their defaults.
void GetLocaleFormatSettings();

// ---- Text

std::string Trim(std::string_view S); // drops blanks and control characters at both ends
std::string TrimLeft(std::string_view S);
std::string TrimRight(std::string_view S);
// Every line break (CR, LF or CR LF) as CR LF.
std::string AdjustLineBreaks(std::string_view S);
std::string UpperCase(std::string_view S); // ASCII letters only
std::string LowerCase(std::string_view S);
std::string AnsiUpperCase(std::string_view S); // every letter, UTF-8 aware
std::string AnsiLowerCase(std::string_view S);
inline std::string AnsiUpperCaseFileName(std::string_view S) { return AnsiUpperCase(S); }
inline std::string AnsiLowerCaseFileName(std::string_view S) { return AnsiLowerCase(S); }
int CompareStr(std::string_view S1, std::string_view S2);  // byte order; <0, 0, >0
int CompareText(std::string_view S1, std::string_view S2); // ASCII case folded
int AnsiCompareStr(std::string_view S1, std::string_view S2);
int AnsiCompareText(std::string_view S1, std::string_view S2); // case folded, UTF-8 aware
bool SameText(std::string_view S1, std::string_view S2);
bool AnsiSameText(std::string_view S1, std::string_view S2);
bool AnsiSameStr(std::string_view S1, std::string_view S2);

// 1-based position of Substr in S, 0 when absent (or Substr is empty).
int Pos(std::string_view Substr, std::string_view S);
// As Pos, searching from the 1-based Offset.
int PosEx(std::string_view Substr, std::string_view S, int Offset = 1);
// Count bytes from the 1-based Index, clipped to the string.
std::string Copy(std::string_view S, int Index, int Count);
// Index of the last character of S that is one of Delimiters (1-based), 0 when none.
int LastDelimiter(std::string_view Delimiters, std::string_view S);

enum TReplaceFlag : unsigned { rfReplaceAll = 1, rfIgnoreCase = 2 };
std::string StringReplace(std::string_view S, std::string_view OldPattern, std::string_view NewPattern, unsigned Flags);

// 'text' with inner quotes doubled.
std::string QuotedStr(std::string_view S);
std::string AnsiQuotedStr(std::string_view S, char Quote);
// Reads a quoted string at P (which must start with Quote), undoubling inner quotes;
// P moves past the closing quote. Returns "" when P does not start with Quote.
std::string AnsiExtractQuotedStr(const char*& P, const char* End, char Quote);
// S without its quotes when it is quoted with Quote, else S unchanged.
std::string AnsiDequotedStr(std::string_view S, char Quote);

// Wide strings (std::wstring, one code point per element) and UTF-8; invalid
// UTF-8 bytes decode to U+FFFD.
std::string UTF8Encode(std::wstring_view S);
std::wstring UTF8Decode(std::string_view S);
// The code point at S[I], moving I past it; a malformed byte stands for itself.
char32_t DecodeUtf8(std::string_view S, size_t& I);
// UTF-16 with surrogate pairs above U+FFFF (clipboard and drag text).
std::u16string UTF8ToUTF16(std::string_view S);
std::wstring WideUpperCase(std::wstring_view S);
std::wstring WideLowerCase(std::wstring_view S);
int WideCompareText(std::wstring_view S1, std::wstring_view S2);
bool WideSameText(std::wstring_view S1, std::wstring_view S2);

// ---- Formatting

// One argument of Format.
struct TVarRec {
    enum TKind { vtInteger, vtInt64, vtExtended, vtString, vtPointer, vtChar };
    TKind Kind;
    int64_t VInteger = 0;
    double VExtended = 0;
    std::string_view VString;
    const void* VPointer = nullptr;

    template <class T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, char> && !std::is_same_v<T, bool>) TVarRec(T V)
        : Kind(sizeof(T) > 4 || (std::is_unsigned_v<T> && sizeof(T) == 4) ? vtInt64 : vtInteger),
          VInteger(static_cast<int64_t>(V)) {}
    TVarRec(bool V) : Kind(vtInteger), VInteger(V ? 1 : 0) {}
    TVarRec(char V) : Kind(vtChar), VInteger(static_cast<unsigned char>(V)) {}
    TVarRec(double V) : Kind(vtExtended), VExtended(V) {}
    TVarRec(float V) : Kind(vtExtended), VExtended(V) {}
    TVarRec(long double V) : Kind(vtExtended), VExtended(static_cast<double>(V)) {}
    TVarRec(const char* V) : Kind(vtString), VString(V ? V : "") {}
    TVarRec(const std::string& V) : Kind(vtString), VString(V) {}
    TVarRec(std::string_view V) : Kind(vtString), VString(V) {}
    TVarRec(const void* V) : Kind(vtPointer), VPointer(V) {}
    TVarRec(std::nullptr_t) : Kind(vtPointer) {}
};

// The class library's Format: "%" [index ":"] ["-"] [width] ["." precision] type,
// type one of d u x e f g n m p s (any case); "*" takes width, precision or index
// from the arguments; "%%" is a percent sign. A mismatch raises EConvertError.
std::string FormatArgs(std::string_view Fmt, std::span<const TVarRec> Args);

template <class... A>
std::string Format(std::string_view Fmt, const A&... Args) {
    const std::array<TVarRec, sizeof...(A)> list{TVarRec(Args)...};
    return FormatArgs(Fmt, list);
}

enum class TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };
using enum TFloatFormat;

// Precision = significant digits (up to 18), Digits = decimals (fixed, number,
// currency) or the minimum exponent digits (general, exponent).
std::string FloatToStrF(double Value, TFloatFormat Format, int Precision, int Digits);
// Shortest general form with 15 significant digits ("1234567", "0.1", "1E20").
std::string FloatToStr(double Value);

std::string IntToStr(int64_t Value);
// Upper-case hexadecimal with at least Digits digits; negative values in two's complement
// of their own width.
std::string IntToHex(int32_t Value, int Digits);
std::string IntToHex(int64_t Value, int Digits);
std::string IntToHex(uint32_t Value, int Digits);
std::string IntToHex(uint64_t Value, int Digits);

// Decimal, or hexadecimal after "$", "0x" or "0X"; leading blanks and a sign allowed.
// StrToInt raises EConvertError "'%s' is not a valid integer value".
int32_t StrToInt(std::string_view S);
int32_t StrToIntDef(std::string_view S, int32_t Default);
bool TryStrToInt(std::string_view S, int32_t& Value);
int64_t StrToInt64(std::string_view S);
int64_t StrToInt64Def(std::string_view S, int64_t Default);
bool TryStrToInt64(std::string_view S, int64_t& Value);

// Decimal with DecimalSeparator, optional exponent, blanks around allowed.
// StrToFloat raises EConvertError "'%s' is not a valid floating point value".
double StrToFloat(std::string_view S);
double StrToFloatDef(std::string_view S, double Default);
bool TryStrToFloat(std::string_view S, double& Value);
inline bool TextToFloat(std::string_view S, double& Value) { return TryStrToFloat(S, Value); }

// Banker's rounding (halves to the even integer). Raises EInvalidOp for NaN or
// a value out of the 64-bit range.
int64_t Round(double X);
// Toward zero; same errors as Round.
int64_t Trunc(double X);
// Number * Numerator / Denominator with a 64-bit intermediate, rounded half away
// from zero; -1 when Denominator is 0 or the result does not fit 32 bits.
int32_t MulDiv(int32_t Number, int32_t Numerator, int32_t Denominator);

// The library's pseudo-random numbers: a linear congruential generator over
// RandSeed (m = 2^32, a = 134775813, c = 1), so a seed gives the same sequence
// everywhere. Not guarded: use from one thread or seed per thread of work.
inline uint32_t RandSeed = 0;
// Seeds from the clock.
void Randomize();
// 0 <= result < Range; 0 when Range <= 0.
int32_t Random(int32_t Range);
// 0 <= result < 1.
double Random();

// Raises EInOutError for a failed file or folder call (errno value), with the
// class library's texts ("File not found", "File access denied", "Disk full", ...).
[[noreturn]] void RaiseInOutError(int SystemError);

// Raises EAbort.
[[noreturn]] void Abort();
// Raises EOSError for errno (or the given code) with the system's text.
[[noreturn]] void RaiseLastOSError();
[[noreturn]] void RaiseLastOSError(int ErrorCode);
std::string SysErrorMessage(int ErrorCode);

// ---- Files and folders

constexpr char PathDelim = '/';

bool FileExists(const std::string& FileName); // exists and is not a folder
bool DirectoryExists(const std::string& Directory);
// A regular file the user may run.
bool IsRunnableProgram(const std::string& Path);
// The first runnable Name in the folders of PATH (a usual PATH when it is unset), or "".
std::string FindProgramOnPath(const std::string& Name);
// Creates the folder and its missing parents. False when one cannot be created;
// raises EInOutError "Unable to create directory" for an empty name.
bool ForceDirectories(const std::string& Dir);
bool CreateDir(const std::string& Dir);
bool RemoveDir(const std::string& Dir);
// Creates one folder; raises EInOutError with the class library's text on failure.
void MkDir(const std::string& Dir);
bool DeleteFile(const std::string& FileName);
// Moves OldName to NewName; false (and nothing moved) when NewName exists.
bool RenameFile(const std::string& OldName, const std::string& NewName);

std::string GetCurrentDir();
bool SetCurrentDir(const std::string& Dir);
// As SetCurrentDir, raising EInOutError on failure.
void ChDir(const std::string& Dir);

std::string ExtractFilePath(std::string_view FileName); // with the trailing "/"
std::string ExtractFileDir(std::string_view FileName);  // without it ("/" for the root)
std::string ExtractFileName(std::string_view FileName);
std::string ExtractFileExt(std::string_view FileName); // with the dot, "" when none
std::string ChangeFileExt(std::string_view FileName, std::string_view Extension);
// Absolute path against the current folder with "." and ".." resolved by text.
std::string ExpandFileName(std::string_view FileName);
std::string IncludeTrailingPathDelimiter(std::string_view S);
// Removes one trailing "/", except from the root "/".
std::string ExcludeTrailingPathDelimiter(std::string_view S);
inline std::string IncludeTrailingBackslash(std::string_view S) { return IncludeTrailingPathDelimiter(S); }
inline std::string ExcludeTrailingBackslash(std::string_view S) { return ExcludeTrailingPathDelimiter(S); }

// File attributes as the class library numbers them. A name starting with "."
// counts as hidden (except "." and ".."); read-only means not writable by us.
constexpr int faReadOnly = 0x01;
constexpr int faHidden = 0x02;
constexpr int faSysFile = 0x04;
constexpr int faVolumeID = 0x08;
constexpr int faDirectory = 0x10;
constexpr int faArchive = 0x20;
constexpr int faSymLink = 0x40;
constexpr int faAnyFile = 0x3F;

// Attribute mask of the file, -1 when it does not exist.
int FileGetAttr(const std::string& FileName);
// Modification time as a packed DOS date and time, -1 when the file does not exist.
int FileAge(const std::string& FileName);
// Modification time as a date-time value; false when the file does not exist.
bool FileAge(const std::string& FileName, double& FileDateTime);
double FileDateToDateTime(int FileDate);
int DateTimeToFileDate(double DateTime);

struct TSearchRec {
    int Time = 0; // packed DOS date and time
    int64_t Size = 0;
    int Attr = 0;
    std::string Name;
    int ExcludeAttr = 0;
    double TimeStamp = 0; // modification time as a date-time value
    void* FindHandle = nullptr;
};

// Lists the entries of Path's folder whose names match Path's last part ("*" and "?",
// case-insensitive; "*.*" matches every name), in name order. Entries that are hidden,
// system, volume or folders are left out unless Attr includes that attribute.
// Returns 0 when an entry was found, else a non-zero code; FindClose releases F.
int FindFirst(const std::string& Path, int Attr, TSearchRec& F);
int FindNext(TSearchRec& F);
void FindClose(TSearchRec& F);

// Case-insensitive wildcard match of a file name, as FindFirst applies it.
bool MatchesMask(std::string_view FileName, std::string_view Mask);

} // namespace tess
