#include "platform/sys/datetime.h"
#include "platform/sys/exception.h"
#include "platform/sys/sysutils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace tess {
namespace {

// Pins the date and time settings, whatever the host's locale is.
class DateTimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        DateSeparator = '/';
        TimeSeparator = ':';
        ShortDateFormat = "dd/mm/yyyy";
        LongTimeFormat = "hh:nn:ss";
        ShortTimeFormat = "hh:nn";
        TimeAMString = "AM";
        TimePMString = "PM";
        DecimalSeparator = '.';
    }
    void TearDown() override { SetUp(); }

    const TDateTime kSample = EncodeDate(2012, 10, 22) + EncodeTime(14, 5, 33, 7);
};

TEST_F(DateTimeTest, EncodeDecodeCountsDaysFrom1899_12_30) {
    EXPECT_EQ(EncodeDate(1899, 12, 30), 0);
    EXPECT_EQ(EncodeDate(1900, 1, 1), 2);
    EXPECT_EQ(EncodeDate(2000, 1, 1), 36526);
    EXPECT_EQ(EncodeDate(2012, 10, 22), 41204);
    EXPECT_EQ(EncodeDate(1, 1, 1), -693593);
    EXPECT_DOUBLE_EQ(EncodeTime(12, 0, 0, 0), 0.5);
    uint16_t y, m, d, h, n, s, ms;
    for (TDateTime v : {0.0, 41204.0, -693593.0, 2958465.0, 59.0, 60.0, 61.0}) {
        DecodeDate(v, y, m, d);
        EXPECT_EQ(EncodeDate(y, m, d), v);
    }
    DecodeDate(61, y, m, d); // the day after 1900-02-28: no 29th in 1900
    EXPECT_EQ(m * 100 + d, 301);
    DecodeTime(kSample, h, n, s, ms);
    EXPECT_EQ(h * 10000 + n * 100 + s, 140533);
    EXPECT_EQ(ms, 7);
    EXPECT_EQ(DayOfWeek(EncodeDate(2012, 10, 22)), 2); // Monday
    EXPECT_EQ(DayOfWeek(0), 7);                        // Saturday
    EXPECT_TRUE(IsLeapYear(2000));
    EXPECT_FALSE(IsLeapYear(1900));
    EXPECT_THROW(EncodeDate(2011, 2, 29), EConvertError);
    EXPECT_THROW(EncodeDate(2012, 13, 1), EConvertError);
    EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
}

TEST_F(DateTimeTest, FormatDateTimeSpecifiers) {
    struct Row {
        const char* fmt;
        const char* want;
    };
    const Row rows[] = {
        {"mm/dd/yyyy", "10/22/2012"},
        {"d/m/yy", "22/10/12"},
        {"hh:nn:ss.zzz", "14:05:33.007"},
        {"h:m", "14:5"}, // m after an hour is minutes
        {"mmm mmmm", "Oct October"},
        {"ddd dddd", "Mon Monday"},
        {"hh:nn am/pm", "02:05 pm"},
        {"h AMPM", "2 PM"},
        {"h A/P", "2 P"},
        {"'at' hh\"h\"", "at 14h"},
        {"ddddd", "22/10/2012"},
        {"tt", "14:05:33"},
        {"t", "14:05"},
        {"c", "22/10/2012 14:05:33"},
        {"yyyymmdd", "20121022"},
    };
    for (const auto& r : rows) EXPECT_EQ(FormatDateTime(r.fmt, kSample), r.want) << r.fmt;
    EXPECT_EQ(FormatDateTime("hh AMPM", EncodeTime(0, 30, 0, 0)), "12 AM");
    DateSeparator = '.';
    TimeSeparator = '-';
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn", kSample), "22.10.2012 14-05");
    EXPECT_EQ(FormatDateTime("mm\"/\"dd\"/\"yyyy", kSample), "10/22/2012"); // a fixed slash
}

TEST_F(DateTimeTest, UserFormats) {
    EXPECT_EQ(DateToStr(kSample), "22/10/2012");
    EXPECT_EQ(TimeToStr(kSample), "14:05:33");
    EXPECT_EQ(DateTimeToStr(kSample), "22/10/2012 14:05:33");
    EXPECT_EQ(DateTimeToStr(EncodeDate(2012, 10, 22)), "22/10/2012"); // no time at midnight
    ShortDateFormat = "yyyy-mm-dd";
    DateSeparator = '-';
    LongTimeFormat = "h:nn:ss AMPM";
    EXPECT_EQ(DateTimeToStr(kSample), "2012-10-22 2:05:33 PM");
}

TEST_F(DateTimeTest, ReadingDatesAndTimes) {
    EXPECT_EQ(StrToDate("22/10/2012"), 41204);
    EXPECT_EQ(StrToDate(" 22 / 10 / 2012 "), 41204);
    EXPECT_EQ(StrToDate("22/10/12"), 41204); // two-digit year near now
    ShortDateFormat = "m/d/yyyy";
    EXPECT_EQ(StrToDate("10/22/2012"), 41204);
    ShortDateFormat = "yyyy/mm/dd";
    EXPECT_EQ(StrToDate("2012/10/22"), 41204);
    ShortDateFormat = "dd/mm/yyyy";
    TDateTime v;
    for (const char* bad : {"", "31/02/2012", "22-10-2012", "x", "22/10/2012x", "22"})
        EXPECT_FALSE(TryStrToDate(bad, v)) << bad;
    try {
        StrToDate("31/02/2012");
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message, "'31/02/2012' is not a valid date");
    }
    EXPECT_DOUBLE_EQ(StrToTime("14:05:33"), EncodeTime(14, 5, 33, 0));
    EXPECT_DOUBLE_EQ(StrToTime("2:05 PM"), EncodeTime(14, 5, 0, 0));
    EXPECT_DOUBLE_EQ(StrToTime("12:00 am"), 0);
    EXPECT_FALSE(TryStrToTime("25:00", v));
    EXPECT_FALSE(TryStrToTime("13:00 PM", v));
    EXPECT_DOUBLE_EQ(StrToDateTime("22/10/2012 14:05:33"), EncodeDate(2012, 10, 22) + EncodeTime(14, 5, 33, 0));
    EXPECT_NEAR(StrToDateTime(DateTimeToStr(kSample)), kSample, 0.01 / 86400); // to the second
}

TEST_F(DateTimeTest, NowIsToday) {
    TDateTime n = Now();
    EXPECT_EQ(Date(), std::trunc(n));
    EXPECT_GE(Time(), 0);
    EXPECT_LT(Time(), 1);
    EXPECT_GT(n, EncodeDate(2020, 1, 1));
}

TEST_F(DateTimeTest, LocalePatternsTranslate) {
    struct Row {
        const char* pattern;
        char token;
        const char* want;
        char sep;
    };
    const Row rows[] = {
        {"%d/%m/%y", '/', "dd/mm/yyyy", '/'}, // en_GB: four-digit year
        {"%m/%d/%Y", '/', "mm/dd/yyyy", '/'}, // en_US
        {"%d.%m.%Y", '/', "dd/mm/yyyy", '.'}, // de_DE
        {"%Y-%m-%d", '/', "yyyy/mm/dd", '-'}, // ISO-style locales
        {"%Y年%m月%d日", '/', "yyyy\"年\"mm\"月\"dd\"日\"", '?'},
        {"%H:%M:%S", ':', "hh:nn:ss", ':'},
        {"%r", ':', "hh:nn:ss ampm", '?'},
        {"%I:%M:%S %p", ':', "hh:nn:ss ampm", ':'},
        {"%T", ':', "hh:nn:ss", '?'},
        {"%e %B %Y", '/', "d mmmm yyyy", '?'},
    };
    for (const auto& r : rows) {
        char sep = '?';
        EXPECT_EQ(DateTimeFormatFromStrftime(r.pattern, sep, r.token), r.want) << r.pattern;
        EXPECT_EQ(sep, r.sep) << r.pattern;
    }
    // The translated en_US pattern prints as that locale does.
    char sep = '/';
    ShortDateFormat = DateTimeFormatFromStrftime("%m/%d/%Y", sep, '/');
    LongTimeFormat = DateTimeFormatFromStrftime("%r", sep, ':');
    EXPECT_EQ(DateTimeToStr(kSample), "10/22/2012 02:05:33 PM");
}

TEST_F(DateTimeTest, CLocaleKeepsTheDefaults) {
    const char* saved = std::getenv("LC_ALL");
    std::string keep = saved ? saved : "";
    setenv("LC_ALL", "C", 1);
    GetLocaleFormatSettings();
    EXPECT_EQ(ShortDateFormat, "dd/mm/yyyy");
    EXPECT_EQ(DecimalSeparator, '.');
    if (saved) setenv("LC_ALL", keep.c_str(), 1);
    else unsetenv("LC_ALL");
}

} // namespace
} // namespace tess
