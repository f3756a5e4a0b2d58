#include "imaging/core/bitmap.h"
#include "imaging/core/loadmeter.h"
#include "imaging/io/formatregistry.h"
#include "imaging/iocomponent/rododuzio.h"
#include "imaging/iocomponent/urlload.h"
#include "imaging/library/startup.h"
#include "platform/kernel/process.h"
#include "platform/sys/scopeguard.h"
#include "platform/sys/stream.h"

#include "tests/support/ftpserver.h"
#include "tests/support/httpserver.h"
#include "tests/support/processfigures.h"
#include "tests/support/scriptserver.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace tess {
namespace {

// A loopback server: /ok answers an image of the tests' format, /error the same
// bytes with status 404, /short announces more bytes than it sends, /slow sends
// the image padded to 200,000 bytes in four parts a quarter second apart, /big
// the image padded with 96 MB.
constexpr const char* kServer = R"PY(
import http.server, socketserver, struct, sys, time
IMG = b"TSTF" + struct.pack("<ii", 2, 1) + bytes(range(6))
class H(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"
    def log_message(self, *a): pass
    def do_GET(self):
        if self.path == "/slow":
            body = IMG + bytes(200000 - len(IMG))
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            try:
                for i in range(4):
                    self.wfile.write(body[i * 50000:(i + 1) * 50000])
                    self.wfile.flush()
                    time.sleep(0.25)
            except OSError:
                pass
            return
        if self.path == "/big":
            self.send_response(200)
            self.send_header("Content-Length", str(len(IMG) + (96 << 20)))
            self.end_headers()
            self.wfile.write(IMG)
            for i in range(96):
                self.wfile.write(bytes(1 << 20))
            return
        code = 404 if self.path == "/error" else 200
        self.send_response(code)
        self.send_header("Content-Length", str(len(IMG) + (50 if self.path == "/short" else 0)))
        self.end_headers()
        self.wfile.write(IMG)
srv = socketserver.TCPServer(("127.0.0.1", 0), H)
print(srv.server_address[1], flush=True)
srv.serve_forever()
)PY";

void TestRead(TStream* Stream, TRDBitmap* Bitmap, TIOParamsVals&, TRDProgressRecord& Progress, bool) {
    char head[12];
    if (Stream->Read(head, 12) != 12 || std::memcmp(head, "TSTF", 4) != 0) {
        *Progress.AbortFlag = true;
        return;
    }
    Bitmap->Allocate(2, 1, rd24RGB);
    if (Stream->Read(Bitmap->GetScanline(0), 6) != 6) *Progress.AbortFlag = true;
}

class URLTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* v : {"http_proxy", "https_proxy", "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"})
            unsetenv(v);
        RDInitialize();
        RDDetectors = TRDDetectors{};
        auto row = std::make_unique<TRDFileFormatInfo>();
        row->FileType = 4096;
        row->Extensions = "TST";
        row->ReadRoutine = TestRead;
        row->TryRoutine = [](TStream* s, int32_t) {
            char m[4];
            return s->Read(m, 4) == 4 && std::memcmp(m, "TSTF", 4) == 0;
        };
        RDFormatRegistryAdd(std::move(row));

        std::string port = server.Start(dir, kServer);
        base = L"http://127.0.0.1:";
        for (char c : port) base += wchar_t(c);
        io.OnFinishWork = [this](TObject*) { ++finishes; };
    }
    void TearDown() override {
        server.Stop();
        RDFinalize();
    }

    test::TempDir dir;
    test::ScriptServer server;
    std::wstring base;
    TRododUzIO io{nullptr};
    int finishes = 0;
};

TEST_F(URLTest, LoadsAWholeBodyAndRefusesErrorsAndShortOnes) {
    if (!server.Running()) GTEST_SKIP() << "no python3";
    io.LoadFromFile(base + L"/ok");
    EXPECT_FALSE(io.Aborting);
    EXPECT_EQ(io.GetRDBitmap()->GetWidth(), 2);
    EXPECT_EQ(finishes, 1);

    for (const wchar_t* path : {L"/error", L"/short"}) {
        io.GetRDBitmap()->FreeImage(true);
        finishes = 0;
        io.LoadFromFile(base + path);
        EXPECT_TRUE(io.Aborting) << std::wstring(path);
        EXPECT_TRUE(io.GetRDBitmap()->IsEmpty()) << std::wstring(path);
        EXPECT_EQ(finishes, 1) << std::wstring(path);
    }
}

// A server may send any amount: the body waits on disk, not in the process's memory.
TEST_F(URLTest, ALargeBodyIsNotHeldInMemory) {
    if (!server.Running()) GTEST_SKIP() << "no python3";
    test::ResetPeak();
    const int64_t before = test::StatusBytes("VmRSS");
    io.LoadFromURL(base + L"/big");
    EXPECT_FALSE(io.Aborting);
    EXPECT_EQ(io.GetRDBitmap()->GetWidth(), 2);
    EXPECT_LT(test::StatusBytes("VmHWM") - before, int64_t(32) << 20);
}

TEST_F(URLTest, ConnectsDirectlyWithoutAProxySetting) {
    if (!server.Running()) GTEST_SKIP() << "no python3";
    // The environment's proxy is not the component's: nothing serves this one.
    setenv("http_proxy", "http://127.0.0.1:1", 1);
    io.LoadFromFile(base + L"/ok");
    unsetenv("http_proxy");
    EXPECT_FALSE(io.Aborting);
    EXPECT_EQ(io.GetRDBitmap()->GetWidth(), 2);
}

TEST_F(URLTest, SlowDownloadsReportProgressAndStopWhenAborted) {
    if (!server.Running()) GTEST_SKIP() << "no python3";
    std::vector<int> progress;
    io.OnProgress = [&](TObject*, int Per) { progress.push_back(Per); };
    io.LoadFromFile(base + L"/slow");
    EXPECT_FALSE(io.Aborting);
    EXPECT_EQ(io.GetRDBitmap()->GetWidth(), 2);
    ASSERT_GE(progress.size(), 3u);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.back(), 100);

    // Aborting set at the first report ends the transfer long before its second
    // on the wire, and the partial body does not load.
    io.GetRDBitmap()->FreeImage(true);
    progress.clear();
    finishes = 0;
    io.OnProgress = [&](TObject*, int Per) {
        progress.push_back(Per);
        io.Aborting = true;
    };
    const auto start = std::chrono::steady_clock::now();
    io.LoadFromFile(base + L"/slow");
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(io.Aborting);
    EXPECT_EQ(finishes, 1);
    EXPECT_TRUE(io.GetRDBitmap()->IsEmpty());
    // One report from the transfer, then the finish's 100.
    ASSERT_EQ(progress.size(), 2u) << testing::PrintToString(progress);
    EXPECT_LT(progress.front(), 100);
    EXPECT_LT(took, std::chrono::milliseconds(700));
}

} // namespace
} // namespace tess

namespace tess {
namespace {

TEST(URLParts, TakenApartAsTheComponentReadsThem) {
    struct Case {
        const char* URL;
        int Kind;
        const char* User;
        const char* Password;
        const char* Host;
        int Port;
        const char* Path;
    } cases[] = {
        {"http://example.com/a/b.png", rdURLHttp, "", "", "example.com", 80, "/a/b.png"},
        {"HTTPS://Example.com/x?q=1", rdURLHttps, "", "", "Example.com", 443, "/x?q=1"},
        {"ftp://example.com/pub/x.PNG", rdURLFtp, "", "", "example.com", 21, "/pub/x.PNG"},
        {"http://user:pw@example.com:8080/p", rdURLHttp, "user", "pw", "example.com", 8080, "/p"},
        {"ftp://anon:@example.com/", rdURLFtp, "anon", "", "example.com", 21, "/"},
        // A port that is not a number is 80, whatever the kind.
        {"http://example.com:abc/p", rdURLHttp, "", "", "example.com", 80, "/p"},
        {"https://example.com:x/p", rdURLHttps, "", "", "example.com", 80, "/p"},
        {"ftp://example.com:99999/p", rdURLFtp, "", "", "example.com", 80, "/p"},
        {"http://example.com:/p", rdURLHttp, "", "", "example.com", 80, "/p"},
        // The ":" of a port after the "@": a user name without a password.
        {"http://user@example.com:8080/p", rdURLHttp, "user", "", "example.com", 8080, "/p"},
        {"http://[::1]:8080/p", rdURLHttp, "", "", "[::1]", 8080, "/p"},
        {"http://[::1]/p", rdURLHttp, "", "", "[::1]", 80, "/p"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.URL);
        const TRDURLParts p = RDParseDownloadURL(c.URL);
        EXPECT_EQ(p.Kind, c.Kind) << p.Error;
        EXPECT_EQ(p.UserName, c.User);
        EXPECT_EQ(p.Password, c.Password);
        EXPECT_EQ(p.Host, c.Host);
        EXPECT_EQ(p.Port, c.Port);
        EXPECT_EQ(p.Path, c.Path);
    }
    struct Refused {
        const char* URL;
        const char* Error;
    } refused[] = {
        {"http://example.com", "No path after the host"},
        {"http://user@example.com/p", "A user name without a password"},
        {"gopher://example.com/p", "Not an http, https or ftp address"},
        {"file:///etc/passwd", "Not an http, https or ftp address"},
        {"http:///p", "No host"},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.URL);
        const TRDURLParts p = RDParseDownloadURL(r.URL);
        EXPECT_EQ(p.Kind, 0);
        EXPECT_EQ(p.Error, r.Error);
    }
}

class URLDownload : public ::testing::Test {
protected:
    void SetUp() override {
        test::ClearProxyEnvironment();
        test::WriteFile(dir / "photo.png", std::string(300000, 'p'));
        test::WriteFile(dir / "abc.txt", "abc");
        const std::string b = server.Start(dir);
        base = std::wstring(b.begin(), b.end());
    }
    void TearDown() override { test::ClearProxyEnvironment(); }

    // The download of URL with the proxy settings given; the body in Body.
    TRDDownloadResult Get(const std::wstring& URL, std::string& Body, const std::wstring& Proxy = {},
                          const std::wstring& ProxyUser = {}, const std::wstring& ProxyPassword = {}) {
        TMemoryStream stream;
        TRDDownloadResult r = RDDownload(URL, stream, Proxy, ProxyUser, ProxyPassword, OnProgress, nullptr, aborting);
        Body.assign(static_cast<const char*>(stream.GetMemory()), size_t(stream.GetSize()));
        return r;
    }

    test::TempDir dir;
    test::HttpServer server;
    std::wstring base;
    bool aborting = false;
    TRDDownloadProgress OnProgress;
};

bool Has(const std::string& Text, const std::string& Part) { return Text.find(Part) != std::string::npos; }

TEST_F(URLDownload, UserPathAndAgentReachTheServer) {
    ASSERT_FALSE(base.empty());
    std::string body;
    // The user name and password ride in front of the host.
    const std::wstring withUser = L"http://user:pw@" + base.substr(7) + L"/dir/echo";
    TRDDownloadResult r = Get(withUser, body);
    ASSERT_TRUE(r.Complete) << r.Error;
    EXPECT_TRUE(r.Opened);
    EXPECT_EQ(body.rfind("GET /dir/echo HTTP/1.1\n", 0), 0u) << body;
    EXPECT_TRUE(Has(body, "Authorization: Basic dXNlcjpwdw==")) << body;
    EXPECT_TRUE(Has(body, "User-Agent: Mozilla/4.*")) << body;
    EXPECT_EQ(r.Extension, ""); // no content type

    r = Get(base + L"/a b/echo", body);
    EXPECT_EQ(body.rfind("GET /a%20b/echo HTTP/1.1\n", 0), 0u) << body;

    r = Get(base + L"/files/photo.png", body);
    EXPECT_TRUE(r.Complete);
    EXPECT_EQ(body.size(), 300000u);
    EXPECT_EQ(r.Extension, "png");
    r = Get(base + L"/files/abc.txt", body);
    EXPECT_EQ(r.Extension, "plain");
}

TEST_F(URLDownload, AddressesThatCannotBeUsedFailWithoutConnecting) {
    ASSERT_FALSE(base.empty());
    for (const std::wstring& url : {base, std::wstring(L"http://user@127.0.0.1/echo"), std::wstring(L"gopher://x/y")}) {
        SCOPED_TRACE(std::string(url.begin(), url.end()));
        TMemoryStream stream;
        std::string ext = "old";
        EXPECT_FALSE(RDDownloadURL(url, &stream, {}, {}, {}, {}, nullptr, aborting, ext));
        EXPECT_EQ(stream.GetSize(), 0);
    }
    EXPECT_TRUE(server.RequestLog().empty());
    // Nothing listening: no connection.
    TMemoryStream stream;
    std::string ext;
    EXPECT_FALSE(RDDownloadURL(L"http://127.0.0.1:1/x", &stream, {}, {}, {}, {}, nullptr, aborting, ext));
}

TEST_F(URLDownload, AnErrorPageIsABodyButNotAWholeResource) {
    ASSERT_FALSE(base.empty());
    test::WriteFile(dir / "gone.html", "<p>gone</p>");
    TMemoryStream stream;
    std::string ext;
    EXPECT_TRUE(RDDownloadURL(base + L"/status404/gone.html", &stream, {}, {}, {}, {}, nullptr, aborting, ext));
    EXPECT_EQ(stream.GetSize(), 11);
    EXPECT_EQ(ext, "html");
    std::string body;
    const TRDDownloadResult r = Get(base + L"/status404/gone.html", body);
    EXPECT_FALSE(r.Complete);
    EXPECT_EQ(r.Status, 404);
}

TEST_F(URLDownload, AProxyTakesItsOwnCredentialsAndTheURLsAreDropped) {
    ASSERT_FALSE(base.empty());
    std::string body;
    const TRDDownloadResult r =
        Get(L"http://user:pw@updates.example.invalid/tessarine/echo", body, base, L"pu", L"pp"); // our server plays it
    ASSERT_TRUE(r.Complete) << r.Error;
    EXPECT_EQ(body.rfind("GET http://updates.example.invalid", 0), 0u) << body;
    EXPECT_TRUE(Has(body, "Proxy-Authorization: Basic cHU6cHA=")) << body;
    EXPECT_FALSE(Has(body, "\nAuthorization:")) << body;
}

TEST_F(URLDownload, WithoutAProxySettingTheConnectionIsDirect) {
    ASSERT_FALSE(base.empty());
    // A proxy of the environment that nothing serves is not asked.
    setenv("http_proxy", "http://127.0.0.1:1", 1);
    setenv("all_proxy", "http://127.0.0.1:1", 1);
    std::string body;
    const TRDDownloadResult r = Get(base + L"/files/abc.txt", body);
    EXPECT_TRUE(r.Complete) << r.Error;
    EXPECT_EQ(body, "abc");
}

TEST_F(URLDownload, ProgressWithALengthAndAbortKeepsWhatArrived) {
    ASSERT_FALSE(base.empty());
    std::vector<int> heard;
    OnProgress = [&](TObject*, int Per) { heard.push_back(Per); };
    std::string body;
    TRDDownloadResult r = Get(base + L"/big/200000", body);
    ASSERT_TRUE(r.Complete) << r.Error;
    ASSERT_FALSE(heard.empty());
    EXPECT_TRUE(std::is_sorted(heard.begin(), heard.end()));
    EXPECT_EQ(heard.back(), 100);
    EXPECT_GE(heard.front(), 0);

    // No length, no progress.
    heard.clear();
    r = Get(base + L"/nolength/photo.png", body);
    EXPECT_TRUE(r.Complete) << r.Error;
    EXPECT_EQ(body.size(), 300000u);
    EXPECT_TRUE(heard.empty());

    // Aborted at the first report: still a download, with what arrived.
    OnProgress = [&](TObject*, int) { aborting = true; };
    TMemoryStream stream;
    std::string ext;
    EXPECT_TRUE(RDDownloadURL(base + L"/slow", &stream, {}, {}, {}, OnProgress, nullptr, aborting, ext));
    EXPECT_GT(stream.GetSize(), 0);
    EXPECT_LT(stream.GetSize(), 10000000);
}

// A body past the bound ends there, announced larger or growing past it
// without a length, with no byte past the bound written. One within it
// arrives whole.
TEST_F(URLDownload, ABodyPastTheMostBytesEndsWithNothingPastThem) {
    ASSERT_FALSE(base.empty());
    constexpr int64_t most = 300'000;
    for (const wchar_t* path : {L"/endless", L"/big/100000000", L"/big/300001"}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(path)));
        TMemoryStream stream;
        const TRDDownloadResult r = RDDownload(base + path, stream, {}, {}, {}, {}, nullptr, aborting, most);
        EXPECT_FALSE(r.Complete);
        EXPECT_TRUE(Has(r.Error, "larger than any picture within the pixel limit can be (300000 bytes)")) << r.Error;
        EXPECT_LE(stream.GetSize(), most);
    }
    TMemoryStream stream;
    const TRDDownloadResult r = RDDownload(base + L"/big/300000", stream, {}, {}, {}, {}, nullptr, aborting, most);
    EXPECT_TRUE(r.Complete) << r.Error;
    EXPECT_EQ(stream.GetSize(), most);
}

// The component's bound is the largest picture within the pixel limit at its
// largest stored form, and the data floor beside it: an endless body ends
// there with a reason that says so, and a finish.
TEST_F(URLDownload, TheComponentStopsABodyNoPictureWithinThePixelLimitNeeds) {
    ASSERT_FALSE(base.empty());
    RDInitialize();
    const int64_t pixels = RDGetMaxImagePixels(), floor = RDGetDataFloorBytes();
    TScopeGuard back([&] {
        RDSetMaxImagePixels(pixels);
        RDSetDataFloorBytes(floor);
        RDFinalize();
    });
    EXPECT_EQ(RDMostPictureFileBytes(), pixels * RDMostStoredBytesPerPixel + floor);
    RDSetMaxImagePixels(10'000);
    RDSetDataFloorBytes(int64_t(64) << 10);
    ASSERT_EQ(RDMostPictureFileBytes(), 10'000 * 128 + (64 << 10));
    RDSetMaxImagePixels(0); // lifted: no bound
    EXPECT_EQ(RDMostPictureFileBytes(), 0);
    RDSetMaxImagePixels(10'000);

    TRododUzIO io(nullptr);
    int finishes = 0;
    io.OnFinishWork = [&](TObject*) { ++finishes; };
    for (const wchar_t* path : {L"/endless", L"/big/1000000000"}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(path)));
        finishes = 0;
        io.LoadFromFile(base + path);
        EXPECT_TRUE(io.Aborting);
        EXPECT_EQ(finishes, 1);
        EXPECT_TRUE(Has(io.GetLoadFailReason(), "Download failed: The body is larger than any picture within the "
                                                "pixel limit can be (1345536 bytes)"))
            << io.GetLoadFailReason();
    }
}

TEST_F(URLDownload, FtpOpensThePathAndNamesItsExtension) {
    test::ScriptServer ftp;
    const std::string port = ftp.Start(dir, test::kFtpServerScript);
    if (port.empty()) GTEST_SKIP() << "no python3";
    const std::wstring site = L"ftp://user:secret@127.0.0.1:" + std::wstring(port.begin(), port.end());
    std::vector<int> heard;
    OnProgress = [&](TObject*, int Per) { heard.push_back(Per); };
    std::string body;
    TRDDownloadResult r = Get(site + L"/pub/photo.png", body);
    ASSERT_TRUE(r.Complete) << r.Error;
    EXPECT_EQ(body.size(), 300000u);
    EXPECT_EQ(r.Extension, "png");
    // FTP reports no progress: its size is not the content length.
    EXPECT_TRUE(heard.empty());

    TMemoryStream stream;
    std::string ext;
    EXPECT_FALSE(RDDownloadURL(site + L"/pub/none.png", &stream, {}, {}, {}, {}, nullptr, aborting, ext));
    EXPECT_EQ(stream.GetSize(), 0);
}

} // namespace
} // namespace tess
