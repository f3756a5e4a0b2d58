#pragma once
// Dates and times as the class library keeps them: a TDateTime counts days since
// 1899-12-30, the fraction being the time of day. The text forms follow the
// library-wide format settings below.

#include <cstdint>
#include <string>
#include <string_view>

namespace tess {

using TDateTime = double;

// ---- Library-wide date and time settings (defaults until GetLocaleFormatSettings runs)

inline char DateSeparator = '/';
inline char TimeSeparator = ':';
// Defined once in datetime.cpp: as inline variables every file that includes
// this header would carry a static initialiser for them.
extern std::string ShortDateFormat;
extern std::string LongDateFormat;
extern std::string ShortTimeFormat;
extern std::string LongTimeFormat;
extern std::string TimeAMString;
extern std::string TimePMString;
extern std::string ShortMonthNames[12];
extern std::string LongMonthNames[12];
extern std::string ShortDayNames[7];
extern std::string LongDayNames[7];

// ---- Encoding and decoding

bool IsLeapYear(uint16_t Year);
uint16_t DaysInAMonth(uint16_t Year, uint16_t Month);
// Raise EConvertError "Invalid argument to date encode" / "... time encode".
TDateTime EncodeDate(uint16_t Year, uint16_t Month, uint16_t Day);
TDateTime EncodeTime(uint16_t Hour, uint16_t Min, uint16_t Sec, uint16_t MSec);
bool TryEncodeDate(uint16_t Year, uint16_t Month, uint16_t Day, TDateTime& Date);
bool TryEncodeTime(uint16_t Hour, uint16_t Min, uint16_t Sec, uint16_t MSec, TDateTime& Time);
TDateTime EncodeDateTime(uint16_t Year, uint16_t Month, uint16_t Day, uint16_t Hour, uint16_t Min, uint16_t Sec,
                         uint16_t MSec);
void DecodeDate(TDateTime Date, uint16_t& Year, uint16_t& Month, uint16_t& Day);
void DecodeTime(TDateTime Time, uint16_t& Hour, uint16_t& Min, uint16_t& Sec, uint16_t& MSec);
// 1 = Sunday ... 7 = Saturday.
int DayOfWeek(TDateTime Date);

// Local date and time now; Date is the day part only, Time the fraction only.
TDateTime Now();
TDateTime Date();
TDateTime Time();

// ---- Text

// The class library's specifiers: c d dd ddd dddd ddddd dddddd m mm mmm mmmm yy yyyy
// h hh n nn s ss z zzz t tt am/pm a/p ampm / : and quoted literals. An "m" right after
// an hour specifier means minutes.
std::string FormatDateTime(std::string_view Format, TDateTime DateTime);
std::string DateToStr(TDateTime Date);         // ShortDateFormat
std::string TimeToStr(TDateTime Time);         // LongTimeFormat
std::string DateTimeToStr(TDateTime DateTime); // both; the time left out at midnight

// Reads a date in the order of ShortDateFormat (day, month, year in some order)
// separated by DateSeparator; a two-digit year is taken within 50 years of now,
// a missing year is this year. StrToDate raises EConvertError "'%s' is not a valid date".
bool TryStrToDate(std::string_view S, TDateTime& Value);
TDateTime StrToDate(std::string_view S);
// hours:minutes[:seconds[.msec]] with TimeSeparator and an optional AM/PM.
bool TryStrToTime(std::string_view S, TDateTime& Value);
TDateTime StrToTime(std::string_view S);
// A date, optionally followed by a blank and a time.
bool TryStrToDateTime(std::string_view S, TDateTime& Value);
TDateTime StrToDateTime(std::string_view S);

// The class library's form of a strftime pattern (as locales give them). The first
// one-character separator met becomes Separator and is written as SeparatorToken
// ("/" for dates, ":" for times); a two-digit year widens to four digits; other
// literal text is quoted.
std::string DateTimeFormatFromStrftime(std::string_view Pattern, char& Separator, char SeparatorToken);

} // namespace tess
