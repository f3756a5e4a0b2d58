#include "platform/net/http.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <unistd.h>

#include "platform/kernel/process.h"
#include "platform/sys/stream.h"
#include "tests/support/ftpserver.h"
#include "tests/support/httpserver.h"
#include "tests/support/scriptserver.h"
#include "tests/support/testsupport.h"

namespace tess {
namespace {

std::string ExpectedBody() {
    std::string b(300000, '\0');
    for (size_t i = 0; i < b.size(); ++i) b[i] = char((i * 7 + 3) % 256);
    return b;
}

class NetHttp : public ::testing::Test {
protected:
    // Starts the HTTP server (over TLS when a certificate is given) on the
    // test's folder, or the FTP server; returns the base URL.
    std::string StartServer(const std::string& Cert = {}, const std::string& Key = {}, bool Ftp = false) {
        if (Ftp) {
            std::string port = ftp.Start(dir, test::kFtpServerScript);
            return port.empty() ? std::string() : "ftp://127.0.0.1:" + port;
        }
        test::WriteFile(dir / "photo.png", ExpectedBody());
        test::WriteFile(dir / "version.txt", "#version=1\r\n");
        test::WriteFile(dir / "abc.txt", "abc");
        test::WriteFile(dir / "notfound.html", "<html>not here</html>");
        return http.Start(dir, Cert, Key);
    }
    void SetUp() override { test::ClearProxyEnvironment(); }
    test::TempDir dir;
    test::HttpServer http;
    test::ScriptServer ftp;
};

TEST_F(NetHttp, StatusHeadersAndBodyBytes) {
    std::string base = StartServer();
    ASSERT_FALSE(base.empty());
    std::string body;
    std::vector<std::pair<int64_t, int64_t>> progress;
    TNetRequest req;
    req.Url = base + "/files/photo.png";
    req.OnProgress = [&](int64_t got, int64_t total) {
        progress.emplace_back(got, total);
        return true;
    };
    TNetResponse r = NetGetString(req, body);
    ASSERT_TRUE(r.Success) << r.Error;
    EXPECT_EQ(r.Status, 200);
    EXPECT_EQ(r.ContentType, "image/png");
    EXPECT_TRUE(r.HasContentLength);
    EXPECT_EQ(r.ContentLength, 300000);
    EXPECT_EQ(ResponseHeader(r, "x-loopback"), "yes");
    EXPECT_EQ(r.Received, 300000);
    EXPECT_TRUE(body == ExpectedBody());
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), std::make_pair(int64_t(300000), int64_t(300000)));
    for (size_t i = 1; i < progress.size(); ++i) EXPECT_GT(progress[i].first, progress[i - 1].first);

    // Into a stream, through a redirect.
    TMemoryStream stream;
    req.Url = base + "/redirect/photo.png";
    req.OnProgress = nullptr;
    r = NetGetToStream(req, stream);
    ASSERT_TRUE(r.Success) << r.Error;
    EXPECT_EQ(stream.GetSize(), 300000);
    EXPECT_EQ(r.EffectiveUrl, base + "/files/photo.png");
    req.FollowRedirects = false;
    body.clear();
    r = NetGetString(req, body);
    EXPECT_FALSE(r.Success);
    EXPECT_EQ(r.Status, 302);
}

TEST_F(NetHttp, ErrorStatusIsAFailureNotABody) {
    std::string base = StartServer();
    ASSERT_FALSE(base.empty());
    for (const char* path : {"/status404/notfound.html", "/status404/none"}) {
        std::string body;
        TNetRequest req;
        req.Url = base + path;
        TNetResponse r = NetGetString(req, body);
        EXPECT_FALSE(r.Success) << path;
        EXPECT_EQ(r.Status, 404) << path;
        EXPECT_EQ(body, "") << path;
        EXPECT_NE(r.Error.find("404"), std::string::npos) << r.Error;
    }
    // Asked for the raw status, the caller gets the page.
    std::string body;
    TNetRequest req;
    req.Url = base + "/status404/notfound.html";
    req.AcceptAnyStatus = true;
    TNetResponse r = NetGetString(req, body);
    EXPECT_TRUE(r.Success);
    EXPECT_EQ(r.Status, 404);
    EXPECT_EQ(body, "<html>not here</html>");
}

TEST_F(NetHttp, Http10RequestWithAgentAndNoCache) {
    std::string base = StartServer();
    ASSERT_FALSE(base.empty());
    std::string body;
    TNetRequest req;
    req.Url = base + "/echo";
    req.Version = THttpVersion::Http10;
    req.UserAgent = "Updater (test)";
    req.NoCache = true;
    req.Headers = {"X-Extra: 1"};
    TNetResponse r = NetGetString(req, body);
    ASSERT_TRUE(r.Success) << r.Error;
    EXPECT_EQ(body.rfind("GET /echo HTTP/1.0\n", 0), 0u) << body;
    for (const char* h : {"User-Agent: Updater (test)", "Pragma: no-cache", "Cache-Control: no-cache", "X-Extra: 1"})
        EXPECT_NE(body.find(h), std::string::npos) << h;
    EXPECT_EQ(body.find("Authorization"), std::string::npos); // no credentials unless a user is named
}

TEST_F(NetHttp, ContentLengthAbsentOrGarbled) {
    std::string base = StartServer();
    ASSERT_FALSE(base.empty());
    std::string body;
    TNetRequest req;
    req.Url = base + "/nolength/version.txt";
    TNetResponse r = NetGetString(req, body);
    ASSERT_TRUE(r.Success);
    EXPECT_FALSE(r.HasContentLength);
    EXPECT_EQ(r.ContentLength, -1);
    EXPECT_EQ(body, "#version=1\r\n");

    body.clear();
    req.Url = base + "/badlength/abc.txt";
    r = NetGetString(req, body);
    EXPECT_TRUE(r.HasContentLength);
    EXPECT_EQ(r.ContentLengthText, "3x");
    EXPECT_EQ(r.ContentLength, -1);
}

TEST_F(NetHttp, CancelFlagAndProgressStopTheTransfer) {
    std::string base = StartServer();
    ASSERT_FALSE(base.empty());
    std::atomic<bool> cancel{false};
    std::string body;
    TNetRequest req;
    req.Url = base + "/slow";
    req.Cancel = &cancel;
    req.OnProgress = [&](int64_t got, int64_t total) {
        EXPECT_EQ(total, 10000000);
        if (got >= 8192) cancel = true;
        return true;
    };
    TNetResponse r = NetGetString(req, body);
    EXPECT_FALSE(r.Success);
    EXPECT_TRUE(r.Cancelled);
    EXPECT_LT(body.size(), 100000u);

    body.clear();
    cancel = false;
    req.OnProgress = [](int64_t, int64_t) { return false; };
    r = NetGetString(req, body);
    EXPECT_TRUE(r.Cancelled);
}

TEST_F(NetHttp, WholeTransferTimeBoundEndsADrippingBody) {
    std::string base = StartServer();
    ASSERT_FALSE(base.empty());
    // 100 seconds of body at 2 bytes a second: never slow enough to count as stalled.
    test::WriteFile(dir / "drip.txt", std::string(200, 'd'));
    std::string body;
    TNetRequest req;
    req.Url = base + "/drip/drip.txt";
    req.TotalTimeoutMs = 800;
    auto start = std::chrono::steady_clock::now();
    TNetResponse r = NetGetString(req, body);
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_FALSE(r.Success);
    EXPECT_FALSE(r.Cancelled);
    EXPECT_FALSE(r.Error.empty());
    EXPECT_LT(body.size(), 200u);
    EXPECT_GE(took, std::chrono::milliseconds(700));
    EXPECT_LT(took, std::chrono::seconds(5));
}

TEST_F(NetHttp, ProxyFromTheEnvironment) {
    std::string base = StartServer();
    ASSERT_FALSE(base.empty());
    setenv("http_proxy", base.c_str(), 1); // our server plays the proxy
    std::string body;
    TNetRequest req;
    req.Url = "http://updates.example.invalid/tessarine/echo";
    TNetResponse r = NetGetString(req, body);
    ASSERT_TRUE(r.Success) << r.Error;
    EXPECT_EQ(body.rfind("GET http://updates.example.invalid/tessarine/echo HTTP/1.1\n", 0), 0u) << body;

    // An explicit proxy wins over the environment.
    unsetenv("http_proxy");
    body.clear();
    req.Proxy = base;
    r = NetGetString(req, body);
    ASSERT_TRUE(r.Success) << r.Error;
    EXPECT_EQ(body.rfind("GET http://updates.example.invalid/tessarine/echo", 0), 0u) << body;
}

TEST_F(NetHttp, FtpDownloadAndMissingFile) {
    std::string base = StartServer({}, {}, true);
    ASSERT_FALSE(base.empty());
    std::string body;
    int64_t lastTotal = 0;
    TNetRequest req;
    req.Url = base + "/pub/photo.png";
    req.UserName = "user";
    req.Password = "secret";
    req.OnProgress = [&](int64_t, int64_t total) {
        lastTotal = total;
        return true;
    };
    TNetResponse r = NetGetString(req, body);
    ASSERT_TRUE(r.Success) << r.Error;
    EXPECT_TRUE(body == ExpectedBody());
    EXPECT_EQ(r.ContentLength, 300000);
    EXPECT_EQ(lastTotal, 300000);

    body.clear();
    req.Url = base + "/pub/none.png";
    r = NetGetString(req, body);
    EXPECT_FALSE(r.Success);
    EXPECT_TRUE(body.empty());
}

TEST_F(NetHttp, ConnectionFailuresAndBadUrls) {
    std::string body;
    TNetRequest req;
    req.Url = "http://127.0.0.1:1/x"; // nothing listens there
    TNetResponse r = NetGetString(req, body);
    EXPECT_FALSE(r.Success);
    EXPECT_FALSE(r.Error.empty());
    req.Url = "gopher://127.0.0.1/x";
    EXPECT_FALSE(NetGetString(req, body).Success);
    req.Url = "not a url";
    EXPECT_FALSE(NetGetString(req, body).Success);
}

TEST_F(NetHttp, HttpsChecksTheCertificate) {
    if (!test::HaveProgram("openssl")) GTEST_SKIP() << "openssl missing";
    std::string cert = dir / "cert.pem", key = dir / "key.pem";
    std::string cmd = "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=localhost "
                      "-addext subjectAltName=DNS:localhost -keyout " +
                      test::ShellQuote(key) + " -out " + test::ShellQuote(cert) + " >/dev/null 2>&1";
    ASSERT_EQ(test::RunCommand(cmd).ExitCode, 0);
    std::string base = StartServer(cert, key);
    ASSERT_FALSE(base.empty());

    std::string body;
    TNetRequest req;
    req.Url = base + "/files/photo.png";
    TNetResponse r = NetGetString(req, body);
    EXPECT_FALSE(r.Success); // self-signed: not trusted
    EXPECT_TRUE(body.empty());

    req.CaFile = cert; // trusted explicitly
    r = NetGetString(req, body);
    ASSERT_TRUE(r.Success) << r.Error;
    EXPECT_TRUE(body == ExpectedBody());
}

} // namespace
} // namespace tess
