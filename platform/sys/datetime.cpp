#include "platform/sys/datetime.h"

#include "platform/sys/exception.h"
#include "platform/sys/sysutils.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <langinfo.h>
#include <locale.h>
#include <vector>

namespace tess {

std::string ShortDateFormat = "dd/mm/yyyy";
std::string LongDateFormat = "dddd, d mmmm yyyy";
std::string ShortTimeFormat = "hh:nn";
std::string LongTimeFormat = "hh:nn:ss";
std::string TimeAMString = "AM";
std::string TimePMString = "PM";
std::string ShortMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
std::string LongMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                  "July",    "August",   "September", "October", "November", "December"};
std::string ShortDayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
std::string LongDayNames[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

namespace {
constexpr double kMSecsPerDay = 86400000.0;
// Days from 1970-01-01 to 1899-12-30.
constexpr int64_t kUnixDateDelta = 25569;

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

// Milliseconds of the day in the fraction of a date-time value.
int64_t TimeMs(TDateTime t) {
    double frac = std::fabs(t - std::trunc(t));
    auto ms = static_cast<int64_t>(std::llround(frac * kMSecsPerDay));
    return std::min<int64_t>(ms, 86399999);
}

std::string Pad(int v, int width) {
    std::string s = std::to_string(v);
    if (static_cast<int>(s.size()) < width) s.insert(0, static_cast<size_t>(width) - s.size(), '0');
    return s;
}

bool StartsWithNoCase(std::string_view s, size_t at, std::string_view what) {
    return s.size() - at >= what.size() && SameText(s.substr(at, what.size()), what);
}
} // namespace

bool IsLeapYear(uint16_t Year) { return Year % 4 == 0 && (Year % 100 != 0 || Year % 400 == 0); }

uint16_t DaysInAMonth(uint16_t Year, uint16_t Month) {
    static constexpr uint16_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (Month < 1 || Month > 12) return 0;
    return Month == 2 && IsLeapYear(Year) ? 29 : kDays[Month - 1];
}

bool TryEncodeDate(uint16_t Year, uint16_t Month, uint16_t Day, TDateTime& Date) {
    if (Year < 1 || Year > 9999 || Month < 1 || Month > 12 || Day < 1 || Day > DaysInAMonth(Year, Month)) return false;
    Date = static_cast<double>(DaysFromCivil(Year, Month, Day) + kUnixDateDelta);
    return true;
}

bool TryEncodeTime(uint16_t Hour, uint16_t Min, uint16_t Sec, uint16_t MSec, TDateTime& Time) {
    if (Hour >= 24 || Min >= 60 || Sec >= 60 || MSec >= 1000) return false;
    Time = ((Hour * 3600.0 + Min * 60.0 + Sec) * 1000.0 + MSec) / kMSecsPerDay;
    return true;
}

TDateTime EncodeDate(uint16_t Year, uint16_t Month, uint16_t Day) {
    TDateTime d;
    if (!TryEncodeDate(Year, Month, Day, d)) throw EConvertError("Invalid argument to date encode");
    return d;
}

TDateTime EncodeTime(uint16_t Hour, uint16_t Min, uint16_t Sec, uint16_t MSec) {
    TDateTime t;
    if (!TryEncodeTime(Hour, Min, Sec, MSec, t)) throw EConvertError("Invalid argument to time encode");
    return t;
}

TDateTime EncodeDateTime(uint16_t Year, uint16_t Month, uint16_t Day, uint16_t Hour, uint16_t Min, uint16_t Sec,
                         uint16_t MSec) {
    TDateTime d = EncodeDate(Year, Month, Day);
    TDateTime t = EncodeTime(Hour, Min, Sec, MSec);
    // Before the epoch the fraction counts forward from the day too.
    return d >= 0 ? d + t : d - t;
}

void DecodeDate(TDateTime Date, uint16_t& Year, uint16_t& Month, uint16_t& Day) {
    int64_t y;
    unsigned m, d;
    double days = std::trunc(Date);
    if (!std::isfinite(days) || days < -693593 || days > 2958465) {
        Year = Month = Day = 0;
        return;
    }
    CivilFromDays(static_cast<int64_t>(days) - kUnixDateDelta, y, m, d);
    Year = static_cast<uint16_t>(y);
    Month = static_cast<uint16_t>(m);
    Day = static_cast<uint16_t>(d);
}

void DecodeTime(TDateTime Time, uint16_t& Hour, uint16_t& Min, uint16_t& Sec, uint16_t& MSec) {
    int64_t ms = std::isfinite(Time) ? TimeMs(Time) : 0;
    Hour = static_cast<uint16_t>(ms / 3600000);
    Min = static_cast<uint16_t>(ms / 60000 % 60);
    Sec = static_cast<uint16_t>(ms / 1000 % 60);
    MSec = static_cast<uint16_t>(ms % 1000);
}

int DayOfWeek(TDateTime Date) {
    // 1899-12-30 was a Saturday.
    int64_t d = static_cast<int64_t>(std::trunc(Date));
    return static_cast<int>(((d - 1) % 7 + 7) % 7) + 1;
}

TDateTime Now() {
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    tm lt;
    localtime_r(&ts.tv_sec, &lt);
    return EncodeDateTime(static_cast<uint16_t>(lt.tm_year + 1900), static_cast<uint16_t>(lt.tm_mon + 1),
                          static_cast<uint16_t>(lt.tm_mday), static_cast<uint16_t>(lt.tm_hour),
                          static_cast<uint16_t>(lt.tm_min), static_cast<uint16_t>(std::min(lt.tm_sec, 59)),
                          static_cast<uint16_t>(ts.tv_nsec / 1000000));
}

TDateTime Date() { return std::trunc(Now()); }

TDateTime Time() {
    TDateTime n = Now();
    return n - std::trunc(n);
}

// ---- Formatting

namespace {
void AppendFormat(std::string& out, std::string_view fmt, TDateTime dt, int depth) {
    if (depth > 2) return; // a format that names itself
    uint16_t year, month, day, hour, min, sec, msec;
    DecodeDate(dt, year, month, day);
    DecodeTime(dt, hour, min, sec, msec);
    char lastToken = ' ';
    size_t i = 0;
    const size_t n = fmt.size();
    auto count = [&](char c) {
        size_t k = i;
        while (k < n && (fmt[k] == c || fmt[k] == c - 32 || fmt[k] == c + 32)) ++k;
        int r = static_cast<int>(k - i);
        i = k;
        return r;
    };
    // An AM/PM specifier ahead (before the next hour) makes the hour 12-hour based.
    auto twelveHour = [&]() {
        size_t k = i;
        while (k < n && (fmt[k] == 'h' || fmt[k] == 'H')) ++k;
        for (; k < n; ++k) {
            char c = fmt[k];
            if (c == 'h' || c == 'H') return false;
            if ((c == 'a' || c == 'A') && (StartsWithNoCase(fmt, k, "am/pm") || StartsWithNoCase(fmt, k, "a/p") ||
                                           StartsWithNoCase(fmt, k, "ampm")))
                return true;
            if (c == '"' || c == '\'') {
                size_t e = fmt.find(c, k + 1);
                if (e == std::string_view::npos) return false;
                k = e;
            }
        }
        return false;
    };
    while (i < n) {
        char c = fmt[i];
        char token = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
        if (token >= 'A' && token <= 'Z') {
            if (token == 'M' && lastToken == 'H') token = 'N';
            lastToken = token;
        }
        switch (token) {
        case 'Y': {
            int k = count('y');
            out += k <= 2 ? Pad(year % 100, 2) : Pad(year, 4);
            break;
        }
        case 'M': {
            int k = count('m');
            if (k == 1) out += std::to_string(month);
            else if (k == 2) out += Pad(month, 2);
            else if (month >= 1 && month <= 12) out += k == 3 ? ShortMonthNames[month - 1] : LongMonthNames[month - 1];
            break;
        }
        case 'D': {
            int k = count('d');
            int dow = DayOfWeek(dt) - 1;
            switch (k) {
            case 1: out += std::to_string(day); break;
            case 2: out += Pad(day, 2); break;
            case 3: out += ShortDayNames[dow]; break;
            case 4: out += LongDayNames[dow]; break;
            case 5: AppendFormat(out, ShortDateFormat, dt, depth + 1); break;
            default: AppendFormat(out, LongDateFormat, dt, depth + 1); break;
            }
            break;
        }
        case 'H': {
            bool twelve = twelveHour();
            int k = count('h');
            int h = hour;
            if (twelve) {
                h %= 12;
                if (h == 0) h = 12;
            }
            out += k == 1 ? std::to_string(h) : Pad(h, 2);
            break;
        }
        case 'N': {
            // "m" standing for minutes is counted as m, "n" as n.
            int k = count(fmt[i] == 'm' || fmt[i] == 'M' ? 'm' : 'n');
            out += k == 1 ? std::to_string(min) : Pad(min, 2);
            break;
        }
        case 'S': {
            int k = count('s');
            out += k == 1 ? std::to_string(sec) : Pad(sec, 2);
            break;
        }
        case 'Z': {
            int k = count('z');
            out += k == 1 ? std::to_string(msec) : Pad(msec, 3);
            break;
        }
        case 'T': {
            int k = count('t');
            AppendFormat(out, k == 1 ? ShortTimeFormat : LongTimeFormat, dt, depth + 1);
            break;
        }
        case 'C': {
            count('c');
            AppendFormat(out, ShortDateFormat, dt, depth + 1);
            if (hour != 0 || min != 0 || sec != 0 || msec != 0) {
                out += ' ';
                AppendFormat(out, LongTimeFormat, dt, depth + 1);
            }
            break;
        }
        case 'A': {
            bool pm = hour >= 12;
            if (StartsWithNoCase(fmt, i, "am/pm")) {
                std::string_view word = fmt.substr(i + (pm ? 3 : 0), 2);
                out += word;
                i += 5;
            } else if (StartsWithNoCase(fmt, i, "a/p")) {
                out += fmt[i + (pm ? 2 : 0)];
                i += 3;
            } else if (StartsWithNoCase(fmt, i, "ampm")) {
                out += pm ? TimePMString : TimeAMString;
                i += 4;
            } else {
                out += c;
                ++i;
            }
            break;
        }
        case '/':
            out += DateSeparator;
            ++i;
            break;
        case ':':
            out += TimeSeparator;
            ++i;
            break;
        case '"':
        case '\'': {
            size_t e = fmt.find(c, i + 1);
            if (e == std::string_view::npos) e = n;
            out += fmt.substr(i + 1, e - i - 1);
            i = std::min(e + 1, n);
            break;
        }
        default:
            out += c;
            ++i;
            break;
        }
    }
}
} // namespace

std::string FormatDateTime(std::string_view Format, TDateTime DateTime) {
    std::string out;
    AppendFormat(out, Format.empty() ? std::string_view("c") : Format, DateTime, 0);
    return out;
}

std::string DateToStr(TDateTime Date) { return FormatDateTime(ShortDateFormat, Date); }
std::string TimeToStr(TDateTime Time) { return FormatDateTime(LongTimeFormat, Time); }
std::string DateTimeToStr(TDateTime DateTime) { return FormatDateTime("c", DateTime); }

// ---- Reading

namespace {
// Reads an unsigned number at s[i]; false when there is none.
bool ScanNumber(std::string_view s, size_t& i, int& v, int& digits) {
    while (i < s.size() && s[i] == ' ') ++i;
    size_t b = i;
    v = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9' && i - b < 9) v = v * 10 + (s[i++] - '0');
    digits = static_cast<int>(i - b);
    return digits > 0;
}

bool ScanChar(std::string_view s, size_t& i, char c) {
    while (i < s.size() && s[i] == ' ') ++i;
    if (i < s.size() && s[i] == c) {
        ++i;
        return true;
    }
    return false;
}

// The order of day, month and year in ShortDateFormat: "DMY", "MDY" or "YMD".
std::string DateOrder() {
    std::string order;
    bool quoted = false;
    char q = 0;
    for (char c : ShortDateFormat) {
        if (quoted) {
            if (c == q) quoted = false;
            continue;
        }
        if (c == '"' || c == '\'') {
            quoted = true;
            q = c;
            continue;
        }
        char u = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
        if ((u == 'D' || u == 'M' || u == 'Y') && order.find(u) == std::string::npos) order += u;
    }
    if (order == "YMD" || order == "YDM") return "YMD";
    if (order.size() >= 1 && order[0] == 'M') return "MDY";
    if (order.size() >= 1 && order[0] == 'D') return "DMY";
    return order.size() == 3 && order[0] == 'Y' ? "YMD" : "MDY";
}

bool ScanDate(std::string_view s, size_t& i, TDateTime& out) {
    int n[3], dg[3];
    int count = 0;
    if (!ScanNumber(s, i, n[0], dg[0])) return false;
    count = 1;
    for (int k = 1; k < 3; ++k) {
        size_t save = i;
        if (!ScanChar(s, i, DateSeparator) || !ScanNumber(s, i, n[k], dg[k])) {
            i = save;
            break;
        }
        ++count;
    }
    // A trailing separator is allowed ("22.10.2012.").
    size_t save = i;
    if (!ScanChar(s, i, DateSeparator)) i = save;
    if (count < 2) return false;
    std::string order = DateOrder();
    int y, m, d, ydigits;
    tm now;
    time_t t = time(nullptr);
    localtime_r(&t, &now);
    int thisYear = now.tm_year + 1900;
    if (count == 2) {
        y = thisYear;
        ydigits = 4;
        if (order == "DMY") {
            d = n[0];
            m = n[1];
        } else { // MDY and YMD both give month, then day
            m = n[0];
            d = n[1];
        }
    } else if (order == "DMY") {
        d = n[0], m = n[1], y = n[2], ydigits = dg[2];
    } else if (order == "MDY") {
        m = n[0], d = n[1], y = n[2], ydigits = dg[2];
    } else {
        y = n[0], m = n[1], d = n[2], ydigits = dg[0];
    }
    if (ydigits <= 2) {
        y += thisYear / 100 * 100;
        if (y < thisYear - 50) y += 100;
        if (y > thisYear + 50) y -= 100;
    }
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > 31) return false;
    return TryEncodeDate(static_cast<uint16_t>(y), static_cast<uint16_t>(m), static_cast<uint16_t>(d), out);
}

bool ScanTime(std::string_view s, size_t& i, TDateTime& out) {
    int h, m = 0, sec = 0, ms = 0, dg;
    if (!ScanNumber(s, i, h, dg)) return false;
    if (!ScanChar(s, i, TimeSeparator) || !ScanNumber(s, i, m, dg)) return false;
    size_t save = i;
    if (ScanChar(s, i, TimeSeparator)) {
        if (!ScanNumber(s, i, sec, dg)) return false;
        save = i;
        if (ScanChar(s, i, DecimalSeparator)) {
            if (!ScanNumber(s, i, ms, dg)) return false;
        } else {
            i = save;
        }
    } else {
        i = save;
    }
    while (i < s.size() && s[i] == ' ') ++i;
    int pm = -1;
    const std::string words[4] = {TimeAMString, TimePMString, "AM", "PM"};
    for (int k = 0; k < 4; ++k) {
        if (!words[k].empty() && StartsWithNoCase(s, i, words[k])) {
            pm = k % 2;
            i += words[k].size();
            break;
        }
    }
    if (pm >= 0) {
        if (h < 1 || h > 12) return false;
        h = h % 12 + (pm ? 12 : 0);
    }
    return TryEncodeTime(static_cast<uint16_t>(std::min(h, 99)), static_cast<uint16_t>(std::min(m, 99)),
                         static_cast<uint16_t>(std::min(sec, 99)), static_cast<uint16_t>(std::min(ms, 9999)), out);
}

bool AtEnd(std::string_view s, size_t i) {
    while (i < s.size() && s[i] == ' ') ++i;
    return i == s.size();
}
} // namespace

bool TryStrToDate(std::string_view S, TDateTime& Value) {
    size_t i = 0;
    TDateTime d;
    if (!ScanDate(S, i, d) || !AtEnd(S, i)) return false;
    Value = d;
    return true;
}

TDateTime StrToDate(std::string_view S) {
    TDateTime d;
    if (!TryStrToDate(S, d)) throw EConvertError("'" + std::string(S) + "' is not a valid date");
    return d;
}

bool TryStrToTime(std::string_view S, TDateTime& Value) {
    size_t i = 0;
    TDateTime t;
    if (!ScanTime(S, i, t) || !AtEnd(S, i)) return false;
    Value = t;
    return true;
}

TDateTime StrToTime(std::string_view S) {
    TDateTime t;
    if (!TryStrToTime(S, t)) throw EConvertError("'" + std::string(S) + "' is not a valid time");
    return t;
}

bool TryStrToDateTime(std::string_view S, TDateTime& Value) {
    size_t i = 0;
    TDateTime d, t = 0;
    if (!ScanDate(S, i, d)) return false;
    if (!AtEnd(S, i) && (!ScanTime(S, i, t) || !AtEnd(S, i))) return false;
    Value = d >= 0 ? d + t : d - t;
    return true;
}

TDateTime StrToDateTime(std::string_view S) {
    TDateTime v;
    if (!TryStrToDateTime(S, v)) throw EConvertError("'" + std::string(S) + "' is not a valid date and time");
    return v;
}

// ---- Settings from the locale

namespace {
std::string LocaleNameFor(const char* categoryVar) {
    for (const char* var : {"LC_ALL", categoryVar, "LANG"}) {
        const char* v = std::getenv(var);
        if (v && *v) return v;
    }
    return "C";
}

// The locale of one category, or null for the C locale or one that is not installed.
locale_t OpenLocale(int mask, const char* categoryVar) {
    std::string name = LocaleNameFor(categoryVar);
    if (name == "C" || name == "POSIX" || name.rfind("C.", 0) == 0) return nullptr;
    return newlocale(mask, name.c_str(), nullptr);
}

bool IsSeparatorChar(char c) {
    auto u = static_cast<unsigned char>(c);
    return u < 0x80 && u > ' ' && !(c >= '0' && c <= '9') && !(c >= 'a' && c <= 'z') && !(c >= 'A' && c <= 'Z') &&
           c != '%';
}

std::string Item(locale_t loc, nl_item item) { return nl_langinfo_l(item, loc); }
} // namespace

std::string DateTimeFormatFromStrftime(std::string_view f, char& Separator, char SepToken) {
    std::string out, literal;
    bool sepSet = false;
    auto flush = [&]() {
        if (literal.empty()) return;
        if (literal.size() == 1 && IsSeparatorChar(literal[0]) && (!sepSet || literal[0] == Separator)) {
            if (!sepSet) Separator = literal[0];
            sepSet = true;
            out += SepToken;
        } else if (literal == " " || literal == ", " || literal == ",") {
            out += literal;
        } else {
            out += '"' + literal + '"';
        }
        literal.clear();
    };
    for (size_t i = 0; i < f.size(); ++i) {
        if (f[i] != '%' || i + 1 >= f.size()) {
            literal += f[i];
            continue;
        }
        char c = f[++i];
        // Flags and widths glibc allows between % and the letter.
        while ((c == '-' || c == '_' || c == '0' || c == '^' || c == '#' || c == 'E' || c == 'O') && i + 1 < f.size())
            c = f[++i];
        flush();
        switch (c) {
        case 'd': out += "dd"; break;
        case 'e': out += "d"; break;
        case 'm': out += "mm"; break;
        case 'y':
        case 'Y': out += "yyyy"; break; // four digits: a two-digit year is ambiguous in files
        case 'b':
        case 'h': out += "mmm"; break;
        case 'B': out += "mmmm"; break;
        case 'a': out += "ddd"; break;
        case 'A': out += "dddd"; break;
        case 'H': out += "hh"; break;
        case 'k': out += "h"; break;
        case 'I': out += "hh"; break;
        case 'l': out += "h"; break;
        case 'M': out += "nn"; break;
        case 'S': out += "ss"; break;
        case 'p':
        case 'P': out += "ampm"; break;
        case 'T': out += "hh:nn:ss"; break;
        case 'R': out += "hh:nn"; break;
        case 'r': out += "hh:nn:ss ampm"; break;
        case 'D': out += "mm/dd/yyyy"; break;
        case 'F': out += "yyyy-mm-dd"; break;
        case 'n':
        case 't': out += ' '; break;
        case '%': literal += '%'; break;
        default: break;
        }
    }
    flush();
    return out;
}

void GetLocaleFormatSettings() {
    if (locale_t loc = OpenLocale(LC_NUMERIC_MASK, "LC_NUMERIC")) {
        std::string radix = Item(loc, RADIXCHAR);
        if (radix.size() == 1) DecimalSeparator = radix[0];
        ThousandSeparator = Item(loc, THOUSEP);
        freelocale(loc);
    }
    if (locale_t loc = OpenLocale(LC_MONETARY_MASK, "LC_MONETARY")) {
        std::string sym = Item(loc, CURRENCY_SYMBOL);
        if (!sym.empty()) CurrencyString = sym;
        auto num = [&](nl_item item) { return static_cast<int>(static_cast<signed char>(*nl_langinfo_l(item, loc))); };
        int frac = num(FRAC_DIGITS);
        if (frac >= 0 && frac <= 4) CurrencyDecimals = frac;
        int pPre = num(P_CS_PRECEDES), pSep = num(P_SEP_BY_SPACE);
        if (pPre == 0 || pPre == 1) CurrencyFormat = (pPre ? 0 : 1) + (pSep == 1 ? 2 : 0);
        // [precedes][space][sign position] -> the class library's negative pattern.
        static constexpr int kNeg[2][2][5] = {{{4, 5, 7, 6, 7}, {15, 8, 10, 13, 10}},
                                              {{0, 1, 3, 1, 2}, {14, 9, 11, 9, 12}}};
        int nPre = num(N_CS_PRECEDES), nSep = num(N_SEP_BY_SPACE), nPos = num(N_SIGN_POSN);
        if ((nPre == 0 || nPre == 1) && nPos >= 0 && nPos <= 4) NegCurrFormat = kNeg[nPre][nSep == 1 ? 1 : 0][nPos];
        freelocale(loc);
    }
    if (locale_t loc = OpenLocale(LC_TIME_MASK, "LC_TIME")) {
        char dateSep = DateSeparator, timeSep = TimeSeparator;
        std::string sd = DateTimeFormatFromStrftime(Item(loc, D_FMT), dateSep, '/');
        std::string lt = DateTimeFormatFromStrftime(Item(loc, T_FMT), timeSep, ':');
        if (!sd.empty()) {
            ShortDateFormat = sd;
            DateSeparator = dateSep;
        }
        if (!lt.empty()) {
            LongTimeFormat = lt;
            TimeSeparator = timeSep;
            std::string st = lt;
            size_t p = st.find(":ss");
            if (p != std::string::npos) st.erase(p, 3);
            ShortTimeFormat = st;
        }
        std::string am = Item(loc, AM_STR), pm = Item(loc, PM_STR);
        if (!am.empty()) TimeAMString = am;
        if (!pm.empty()) TimePMString = pm;
        for (int k = 0; k < 12; ++k) {
            ShortMonthNames[k] = Item(loc, static_cast<nl_item>(ABMON_1 + k));
            LongMonthNames[k] = Item(loc, static_cast<nl_item>(MON_1 + k));
        }
        for (int k = 0; k < 7; ++k) {
            ShortDayNames[k] = Item(loc, static_cast<nl_item>(ABDAY_1 + k));
            LongDayNames[k] = Item(loc, static_cast<nl_item>(DAY_1 + k));
        }
        freelocale(loc);
    }
}

} // namespace tess
