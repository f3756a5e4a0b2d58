#include "update/updateinfo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/testsupport.h"

namespace tess {
namespace {

TEST(UpdateInfo, ValuesByLineEndRule) {
    struct Row {
        const char* Name;
        std::string Text;
        const char* Key;
        char Terminator;
        std::string Expected;
    };
    const std::string crlf = "#version=1.2\r\n#DATE=11/01/2012\r\n#message=[Line one\r\nline two]\r\n#url=x\r\n";
    const Row rows[] = {
        {"CR LF", crlf, "#date=", '\r', "11/01/2012"},
        {"CR LF version", crlf, "#version=", '\r', "1.2"},
        {"key in any case, value keeps case", "#Url=HTTP://A/B\r\n", "#url=", '\r', "HTTP://A/B"},
        {"LF only", "#version=1.2\n#date=11/01/2012\n", "#date=", '\r', "11/01/2012"},
        {"LF before a later CR", "#version=1.2\n#date=x\r\n", "#version=", '\r', "1.2"},
        {"CR only reads empty", "#version=1.2\r#date=11/01/2012\r", "#version=", '\r', ""},
        {"CR only, LF much later", "#version=1.2\r#message=[a\nb]", "#version=", '\r', "1.2"},
        {"no final line end", "#version=1.2\r\n#date=11/01/2012", "#date=", '\r', ""},
        {"missing key", crlf, "#served=", '\r', ""},
        {"multi-line message", crlf, "#message=[", ']', "Line one\r\nline two"},
        {"message in CR-only file", "#message=[a\rb]\r", "#message=[", ']', "a\rb"},
        {"message without ]", "#message=[never closed\r\n", "#message=[", ']', ""},
        {"first of repeated keys", "#date=01/01/2013\r\n#date=02/02/2014\r\n", "#date=", '\r', "01/01/2013"},
        {"empty value", "#served=\r\n", "#served=", '\r', ""},
    };
    for (const Row& r : rows) EXPECT_EQ(GetInfoValue(r.Key, r.Text, r.Terminator), r.Expected) << r.Name;
}

TEST(UpdateInfo, NewerByDateOrGreaterVersion) {
    struct Row {
        TAUVersionControl Control;
        std::string Text;
        const char* Number;
        const char* Date;
        bool Newer;
    };
    const Row rows[] = {
        {byDate, "#date=10/22/2012\r\n", "", "10/22/2012", false},
        {byDate, "#date=11/01/2012\r\n", "", "10/22/2012", true},
        {byDate, "#date=01/05/2013\r\n", "", "10/22/2012", true}, // the year counts first
        {byDate, "#date=09/30/2012\r\n", "", "10/22/2012", false},
        {byDate, "#date=1/5/2013\r\n", "", "10/22/2012", true}, // short month and day
        {byDate, "#date=\r\n", "", "10/22/2012", false},        // unreadable: nothing offered
        {byDate, "#date=2013-01-01\r\n", "", "10/22/2012", false},
        {byDate, "#date=11/01/2012\r\n", "", "garbage", false},
        // Not dates at all: nothing offered, however they compare as text.
        {byDate, "#date=1/1/abc\r\n", "", "10/22/2012", false},
        {byDate, "#date=13/45/2013\r\n", "", "10/22/2012", false},
        {byDate, "#date=12/31/999\r\n", "", "10/22/2012", false},
        {byDate, "#date=12/31/20130\r\n", "", "10/22/2012", false},
        {byDate, "#date=02/29/2013\r\n", "", "10/22/2012", false},
        {byDate, "#date=04/31/2013\r\n", "", "10/22/2012", false},
        {byDate, "#date=00/10/2013\r\n", "", "10/22/2012", false},
        {byDate, "#date=+1/05/2013\r\n", "", "10/22/2012", false},
        {byDate, "#date=11/01/2012/1\r\n", "", "10/22/2012", false},
        {byDate, "#date=001/05/2013\r\n", "", "10/22/2012", false},
        {byDate, "#date=02/29/2016\r\n", "", "10/22/2012", true}, // a leap day is a date
        {byDate, "#date=11/01/2012\r\n", "", "13/45/2013", false},
        {byNumber, "#version=0.9.1.5\r\n", "0.9.1.4", "", true},
        {byNumber, "#version=0.9.1.3\r\n", "0.9.1.4", "", true}, // any difference counts, an older one too
        {byNumber, "#version=0.9.1.4\r\n", "0.9.1.4", "", false},
        {byNumber, "#version=1.0\r\n", "1.0.0", "", true}, // compared as text
        {byNumber, "#version=1.0.0 \r\n", "1.0.0", "", true},
        {byNumber, "#version=\r\n", "0.9.1.4", "", true},        // an empty value differs too
        {byNumber, "#date=11/01/2020\r\n", "0.9.1.4", "", true}, // no version reads as empty
        {byNumber, "#version=\r\n", "", "", false},
    };
    for (const Row& r : rows)
        EXPECT_EQ(IsNewerVersion(r.Control, r.Text, r.Number, r.Date), r.Newer)
            << r.Text << " against " << r.Number << r.Date;
    EXPECT_EQ(DateToSortable("10/22/2012"), "20121022");
    EXPECT_EQ(DateToSortable("1/5/2013"), "20130105");
    EXPECT_EQ(DateToSortable("02/29/2000"), "20000229");
    EXPECT_EQ(DateToSortable("02/29/2100"), "");
    EXPECT_EQ(DateToSortable("10/22"), "");
}

TEST(UpdateInfo, AddressesNumbersAndNames) {
    struct UrlRow {
        const char* Url;
        const char* Scheme;
        const char* Host;
        const char* Path;
    };
    const UrlRow urls[] = {
        {"http://host.example/a/b.inf", "http", "host.example", "/a/b.inf"},
        {"HTTP://host.example:8080/b", "http", "host.example:8080", "/b"},
        {"https://host.example/b", "https", "host.example", "/b"},
        {"host.example/b", "http", "host.example", "/b"},
        {"http://host.example", "http", "", "host.example"},
    };
    for (const UrlRow& r : urls) {
        TSplitURL s = SplitURL(r.Url);
        EXPECT_EQ(s.Scheme, r.Scheme) << r.Url;
        EXPECT_EQ(s.Host, r.Host) << r.Url;
        EXPECT_EQ(s.Path, r.Path) << r.Url;
    }
    EXPECT_EQ(StrToIntDef("1234", -1), 1234);
    EXPECT_EQ(StrToIntDef("-7", -1), -7);
    for (const char* bad : {"", "12a", " 12", "1.5", "99999999999", "+"}) EXPECT_EQ(StrToIntDef(bad, -1), -1) << bad;

    EXPECT_EQ(DownloadFileName("http://h/dl/tessarine-1.0.bin"), "tessarine-1.0.bin");
    EXPECT_EQ(DownloadFileName("http://h/dl/get?file=a/b#frag"), "get");
    EXPECT_EQ(DownloadFileName("http://h/dl/--help"), "help");
    EXPECT_EQ(DownloadFileName("http://h/"), "download");
    EXPECT_EQ(DownloadFileName("http://h/a\\..\\evil"), "evil");
}

TEST(UpdateInfo, OnlyPlainWebAddressesGoToABrowser) {
    struct Row {
        std::string Address;
        bool Web;
    };
    const Row rows[] = {
        {"http://www.tessarine.example/release", true},
        {"HTTPS://www.tessarine.example/r?a=1&b=%20#top", true},
        {"http://[::1]:8080/x", true},
        {"hTtP://h", true},
        {"--flag=value", false},
        {"-http://h/", false},
        {"ftp://h/x", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"httpx://h/", false},
        {"http:/h/", false},
        {"http://", false},
        {"http:///x", false},
        {"http://h/ --flag", false},
        {"http://h/\t--flag", false},
        {"http://h/\n--flag", false},
        {"http://h/\"a\"", false},
        {"http://h/\\x", false},
        {"http://h/<b>", false},
        {"http://h/\xc3\xa9", false},
        {std::string("http://h/\0x", 11), false},
        {"", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.Address);
        std::string reason;
        EXPECT_EQ(IsWebAddress(r.Address, &reason), r.Web);
        EXPECT_EQ(reason.empty(), r.Web) << reason;
        if (!r.Web) {
            EXPECT_FALSE(OpenURL(r.Address, false));
        }
    }
}

TEST(UpdateInfo, ReleasePageOpensWithTheHtmlProgram) {
    // An isolated desktop where a stub is the program for HTML files.
    test::TempDir dir;
    for (const char* d : {"cfg", "data", "sys", "sys/applications", "bin"}) mkdir((dir / d).c_str(), 0700);
    setenv("XDG_CONFIG_HOME", (dir / "cfg").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", (dir / "cfgsys").c_str(), 1);
    setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    setenv("XDG_DATA_DIRS", (dir / "sys").c_str(), 1);
    for (const char* v : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "BROWSER", "DISPLAY", "WAYLAND_DISPLAY"})
        unsetenv(v);
    std::string path = (dir / "bin") + ":" + (getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin");
    setenv("PATH", path.c_str(), 1);
    test::WriteFile(dir / "bin/tess-browser",
                    "#!/bin/sh\nprintf '%s\\n' \"$@\" > " + test::ShellQuote(dir / "args.tmp") + "\nmv " +
                        test::ShellQuote(dir / "args.tmp") + " " + test::ShellQuote(dir / "args") + "\n");
    chmod((dir / "bin/tess-browser").c_str(), 0755);
    test::WriteFile(dir / "sys/applications/tess-browser.desktop",
                    "[Desktop Entry]\nType=Application\nName=Browser\nExec=tess-browser %u\nMimeType=text/html;\n");
    test::WriteFile(dir / "cfg/mimeapps.list", "[Default Applications]\ntext/html=tess-browser.desktop\n");

    EXPECT_EQ(GetAssociatedProgram(""), "");
    EXPECT_EQ(GetAssociatedProgram("."), "");
    EXPECT_EQ(GetAssociatedProgram(".html"), dir / "bin/tess-browser");
    EXPECT_FALSE(OpenURL("--flag=value", true)); // never on the browser's command line
    ASSERT_TRUE(OpenURL("http://www.tessarine.example/release?a=1&b=2", true));
    for (int i = 0; i < 500 && access((dir / "args").c_str(), F_OK) != 0; ++i) usleep(10000);
    EXPECT_EQ(test::ReadFile(dir / "args"), "http://www.tessarine.example/release?a=1&b=2\n");
}

} // namespace
} // namespace tess
