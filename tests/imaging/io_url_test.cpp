#include "imaging/core/bitmap.h"
#include "imaging/io/formatregistry.h"
#include "imaging/iocomponent/rododuzio.h"
#include "imaging/library/startup.h"
#include "platform/kernel/process.h"
#include "platform/sys/stream.h"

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
// the image padded to 200,000 bytes in four parts a quarter second apart.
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
