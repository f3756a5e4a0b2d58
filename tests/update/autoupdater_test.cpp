#include "update/autoupdater.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/kernel/process.h"
#include "platform/kernel/programpath.h"
#include "platform/sys/exception.h"
#include "tests/support/httpserver.h"
#include "tests/support/scriptserver.h"
#include "tests/support/testsupport.h"
#include "update/upgrader.h"

namespace tess {
namespace {

// Records its arguments and its folder, one a line, in a file named by the script.
std::string StandInUpgrader(const std::string& Record) {
    return "#!/bin/sh\n{ pwd; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > " +
           test::ShellQuote(Record + ".part") + " && mv " + test::ShellQuote(Record + ".part") + " " +
           test::ShellQuote(Record) + "\n";
}

std::vector<std::string> Lines(const std::string& Text) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t nl; (nl = Text.find('\n', start)) != std::string::npos; start = nl + 1)
        out.push_back(Text.substr(start, nl - start));
    return out;
}

class AutoUpdater : public ::testing::Test {
protected:
    void SetUp() override { test::ClearProxyEnvironment(); }
    void TearDown() override {
        updater.reset();
        server.Stop();
        // A stand-in started by a hand-over finishes before its folder goes.
        if (host.TerminateRequests > 0)
            for (int i = 0; i < 500 && access((dir / "handover").c_str(), F_OK) != 0; ++i) usleep(10000);
    }

    std::string StartServer(const std::string& Cert = {}, const std::string& Key = {}) {
        return server.Start(dir, Cert, Key);
    }

    // A component that counts its events and hands over to the stand-in.
    TAutoUpdater& MakeUpdater() {
        updater = std::make_unique<TAutoUpdater>(nullptr, &host);
        updater->SetActive(false);
        updater->VersionDate = "10/22/2012";
        updater->VersionNumber = "0.9.1.4";
        updater->UpgraderProgram = StandInUpgrader(dir / "handover");
        updater->OnError = [this](TObject* Sender, const std::string& Reason) {
            EXPECT_EQ(Sender, updater.get());
            EXPECT_FALSE(Reason.empty());
            ++errors;
            reasons.push_back(Reason);
        };
        updater->OnNoUpdateAvailable = [this](TObject*) { ++noUpdates; };
        updater->OnDone = [this](TObject*, int64_t Size) { doneSize = Size; };
        return *updater;
    }
    void ResetHost() {
        host.Answers.clear();
        host.Questions.clear();
        host.Errors.clear();
        host.OpenedUrls.clear();
        host.TerminateRequests = 0;
    }
    bool Settled() const { return updater && !updater->IsChecking() && !updater->IsDownloading(); }

    test::TempDir dir;
    // Update folders go inside a folder of the test's own, so none outlives it.
    test::TempDir tmp;
    test::ScopedEnvironment tmpdir{"TMPDIR", tmp.Path()};
    TManualUpdateHost host;
    test::HttpServer server;
    std::unique_ptr<TAutoUpdater> updater;
    int errors = 0, noUpdates = 0;
    std::vector<std::string> reasons;
    int64_t doneSize = -1;
};

TEST_F(AutoUpdater, RequestIsPlainHttp10WithAgentAndNoCache) {
    std::string base = StartServer();
    ASSERT_FALSE(base.empty());
    test::WriteFile(dir / "t.inf", "#date=10/22/2012\r\n");
    TAutoUpdater& u = MakeUpdater();
    u.InfoFileURL = base + "/files/t.inf";
    u.CheckNow();
    u.CheckNow(); // ignored while the first runs
    ASSERT_TRUE(host.PumpUntil([&] { return Settled(); }));
    EXPECT_EQ(noUpdates, 1);
    EXPECT_EQ(errors, 0);
    std::vector<std::string> log = server.RequestLog();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log[0], "GET /files/t.inf HTTP/1.0");
    std::string port = base.substr(base.rfind(':') + 1);
    for (std::string h :
         {"Host: 127.0.0.1:" + port, std::string("User-Agent: AutoUpdater (https://www.tessarine.example)"),
          std::string("Pragma: no-cache"), std::string("Cache-Control: no-cache")})
        EXPECT_NE(std::find(log.begin(), log.end(), h), log.end()) << h;
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.rfind("GET ", 0) == 0; }), 1);
    for (const std::string& l : log) EXPECT_NE(l.rfind("Authorization", 0), 0u) << l;
}

TEST_F(AutoUpdater, DecisionsAndWhatFollows) {
    std::string base = StartServer();
    ASSERT_FALSE(base.empty());
    struct Row {
        const char* Name;
        const char* Path;
        std::string Info;
        TAUVersionControl Control;
        bool Answer;
        int Errors, NoUpdates, Questions, Served;
        bool Opened;
    };
    const std::string offer = "#caption=Tessarine\r\n#served=42\r\n#message=[A new release.\r\nUpgrade?]\r\n"
                              "#redirect=YES\r\n#url=http://www.tessarine.example/release\r\n";
    const Row rows[] = {
        {"same date", "/files/i.inf", "#date=10/22/2012\r\n" + offer, byDate, true, 0, 1, 0, 0, false},
        {"newer date, yes", "/files/i.inf", "#date=11/01/2012\r\n" + offer, byDate, true, 0, 0, 1, 42, true},
        {"newer date, no", "/files/i.inf", "#date=11/01/2012\r\n" + offer, byDate, false, 0, 0, 1, 42, false},
        {"greater version", "/files/i.inf", "#version=0.9.2\r\n#served=x\r\n" + offer, byNumber, true, 0, 0, 1, -1,
         true},
        {"older version", "/files/i.inf", "#version=0.9.1.3\r\n" + offer, byNumber, true, 0, 0, 1, 42, true},
        {"same version", "/files/i.inf", "#version=0.9.1.4\r\n" + offer, byNumber, true, 0, 1, 0, 0, false},
        {"not an information file", "/files/i.inf", "<html>#date=11/01/2099\r\n</html>", byDate, true, 0, 1, 0, 0,
         false},
        {"error page with a newer date", "/status404/i.inf", "#date=12/31/2099\r\n" + offer, byDate, true, 1, 0, 0, 0,
         false},
        {"empty file", "/files/i.inf", "", byDate, true, 1, 0, 0, 0, false},
        {"bad Content-Length", "/badlength/i.inf", "#date=11/01/2099\r\n" + offer, byDate, true, 1, 0, 0, 0, false},
        {"no Content-Length is fine for text", "/nolength/i.inf", "#date=11/01/2099\r\n" + offer, byDate, true, 0, 0, 1,
         42, true},
        {"nothing listens", nullptr, "", byDate, true, 1, 0, 0, 0, false},
        {"message never closed, newer", "/files/i.inf",
         "#date=11/01/2012\r\n#caption=Tessarine\r\n#message=[A new release.\r\n#url=http://x.example/\r\n", byDate,
         true, 1, 0, 0, 0, false},
        {"message never closed, same date", "/files/i.inf", "#date=10/22/2012\r\n#message=[A new release.\r\n", byDate,
         true, 1, 0, 0, 0, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.Name);
        test::WriteFile(dir / "i.inf", r.Info);
        ResetHost();
        host.Answers = {r.Answer};
        errors = noUpdates = 0;
        TAutoUpdater& u = MakeUpdater();
        u.VersionControl = r.Control;
        u.InfoFileURL = r.Path ? base + r.Path : "http://127.0.0.1:1/x.inf";
        int served = 0;
        u.OnUpgrade = [&](TObject* Sender, int UsersServed, bool& Show, bool& Can) {
            EXPECT_EQ(Sender, &u);
            EXPECT_TRUE(Show && Can);
            served = UsersServed;
        };
        u.CheckNow();
        ASSERT_TRUE(host.PumpUntil([&] { return Settled(); }));
        EXPECT_EQ(errors, r.Errors);
        EXPECT_EQ(noUpdates, r.NoUpdates);
        EXPECT_EQ(host.Questions.size(), size_t(r.Questions));
        if (r.Questions) {
            EXPECT_EQ(host.Questions[0].first, "A new release.\r\nUpgrade?");
            EXPECT_EQ(host.Questions[0].second, "Tessarine");
            EXPECT_EQ(served, r.Served);
        }
        EXPECT_EQ(host.OpenedUrls.size(), r.Opened ? 1u : 0u);
        if (r.Opened) {
            EXPECT_EQ(host.OpenedUrls[0], std::make_pair(std::string("http://www.tessarine.example/release"), true));
        }
        EXPECT_EQ(host.TerminateRequests, 0);
        updater.reset();
    }
}

TEST_F(AutoUpdater, HostileServersGetNothingButAnError) {
    std::string base = StartServer();
    ASSERT_FALSE(base.empty());
    struct Row {
        const char* Name;
        const char* Path;
        std::string Info;
        const char* Opened; // the address handed to the browser, or null
        const char* Reason; // part of the reason OnError gives, or null for no error
    };
    const std::string newer = "#date=11/01/2012\r\n#redirect=yes\r\n";
    const Row rows[] = {
        // 2 bytes a second: about two minutes for the whole file, unless the check is cut off.
        {"dripping body", "/drip/i.inf", newer + "#url=http://www.tessarine.example/" + std::string(200, 'a') + "\r\n",
         nullptr, "within 1000 ms"},
        {"option as address", "/files/i.inf", newer + "#url=--flag=value\r\n", nullptr, "http or https"},
        {"option after a blank", "/files/i.inf", newer + "#url=http://x.example/ --flag=value\r\n", nullptr,
         "(code 32)"},
        {"option after a tab", "/files/i.inf", newer + "#url=http://x.example/\t--flag\r\n", nullptr, "(code 9)"},
        {"quote in the address", "/files/i.inf", newer + "#url=http://x.example/\"a b\"\r\n", nullptr, "(code 34)"},
        {"local file", "/files/i.inf", newer + "#url=file:///etc/passwd\r\n", nullptr, "http or https"},
        {"script", "/files/i.inf", newer + "#url=javascript:alert(1)\r\n", nullptr, "http or https"},
        {"no host", "/files/i.inf", newer + "#url=http:///etc/passwd\r\n", nullptr, "No host"},
        {"empty address", "/files/i.inf", newer + "#url=\r\n", nullptr, "http or https"},
        {"scheme in capitals is fine", "/files/i.inf", newer + "#url=HTTPS://www.tessarine.example/r?a=1&b=%20\r\n",
         "HTTPS://www.tessarine.example/r?a=1&b=%20", nullptr},
        {"date with letters", "/files/i.inf", "#date=1/1/abc\r\n#redirect=yes\r\n#url=http://x.example/\r\n", nullptr,
         nullptr},
        {"month 13, day 45", "/files/i.inf", "#date=13/45/2013\r\n#redirect=yes\r\n#url=http://x.example/\r\n", nullptr,
         nullptr},
        {"three-digit year", "/files/i.inf", "#date=12/31/999\r\n#redirect=yes\r\n#url=http://x.example/\r\n", nullptr,
         nullptr},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.Name);
        test::WriteFile(dir / "i.inf", r.Info);
        ResetHost();
        host.Answers = {true};
        errors = noUpdates = 0;
        reasons.clear();
        TAutoUpdater& u = MakeUpdater();
        u.InfoFileURL = base + r.Path;
        u.CheckTimeoutMs = 1000;
        auto start = std::chrono::steady_clock::now();
        u.CheckNow();
        ASSERT_TRUE(host.PumpUntil([&] { return Settled(); }));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        EXPECT_EQ(errors, r.Reason ? 1 : 0);
        if (r.Reason && !reasons.empty()) {
            EXPECT_NE(reasons[0].find(r.Reason), std::string::npos) << reasons[0];
        }
        if (r.Opened) {
            ASSERT_EQ(host.OpenedUrls.size(), 1u);
            EXPECT_EQ(host.OpenedUrls[0].first, r.Opened);
        } else {
            EXPECT_TRUE(host.OpenedUrls.empty());
        }
        // An unreadable date offers nothing, so nobody is asked.
        bool dated = r.Info.rfind("#date=11/01/2012", 0) == 0;
        EXPECT_EQ(noUpdates, dated ? 0 : 1);
        EXPECT_EQ(host.Questions.size(), dated && std::string(r.Path) != "/drip/i.inf" ? 1u : 0u);
        EXPECT_EQ(host.TerminateRequests, 0);
        updater.reset();
    }
}

TEST_F(AutoUpdater, UpgradeEventCanVetoOrSkipTheQuestion) {
    std::string base = StartServer();
    ASSERT_FALSE(base.empty());
    test::WriteFile(dir / "i.inf", "#date=11/01/2012\r\n#redirect=yes\r\n#url=http://x.example/\r\n");
    for (bool can : {false, true}) {
        ResetHost();
        TAutoUpdater& u = MakeUpdater();
        u.InfoFileURL = base + "/files/i.inf";
        u.OnUpgrade = [&](TObject*, int Served, bool& Show, bool& Can) {
            EXPECT_EQ(Served, -1);
            Show = false;
            Can = can;
        };
        u.CheckNow();
        ASSERT_TRUE(host.PumpUntil([&] { return Settled(); }));
        EXPECT_TRUE(host.Questions.empty());
        EXPECT_EQ(host.OpenedUrls.size(), can ? 1u : 0u);
    }
}

TEST_F(AutoUpdater, DownloadIsHandedToTheUpgrader) {
    std::string base = StartServer();
    ASSERT_FALSE(base.empty());
    std::vector<uint8_t> release = test::PatternBytes(123457);
    test::WriteFile(dir / "release-1.0.bin", release);
    test::WriteFile(dir / "i.inf", "#date=11/01/2012\r\n#message=[Upgrade?]\r\n#redirect=no\r\n#url=" + base +
                                       "/files/release-1.0.bin\r\n");
    TAutoUpdater& u = MakeUpdater();
    u.InfoFileURL = base + "/files/i.inf";
    host.Answers = {true};
    u.CheckNow();
    ASSERT_TRUE(host.PumpUntil([&] { return Settled() && !u.GetUpdateFolder().empty(); }));
    EXPECT_EQ(errors, 0);
    EXPECT_EQ(doneSize, 123457);
    EXPECT_EQ(host.TerminateRequests, 1);

    // The stand-in ran in the program's folder with the three arguments.
    for (int i = 0; i < 500 && access((dir / "handover").c_str(), F_OK) != 0; ++i) usleep(10000);
    std::vector<std::string> args = Lines(test::ReadFile(dir / "handover"));
    std::string program = GetProgramPath();
    ASSERT_EQ(args.size(), 4u);
    EXPECT_EQ(args[0] + "/", GetProgramDir());
    EXPECT_EQ(args[1], program.substr(program.rfind('/') + 1));
    EXPECT_EQ(args[2], u.GetUpdateFolder() + "/Upgrade.tmp");
    EXPECT_EQ(args[3], "release-1.0.bin");
    EXPECT_EQ(test::ReadFile(args[2]), std::string(release.begin(), release.end()));

    // Both files sit in a folder only the user can enter.
    struct stat st {};
    ASSERT_EQ(stat(u.GetUpdateFolder().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(stat((u.GetUpdateFolder() + "/Upgrader").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    std::string folder = u.GetUpdateFolder();
    updater.reset(); // the upgrader owns the folder now
    EXPECT_EQ(access(folder.c_str(), F_OK), 0);
}

TEST_F(AutoUpdater, BrokenDownloadsReportAnErrorAndHandNothingOver) {
    std::string base = StartServer();
    ASSERT_FALSE(base.empty());
    test::WriteFile(dir / "r.bin", std::string(5000, 'r'));
    for (const char* path :
         {"/short/r.bin", "/status404/r.bin", "/nolength/r.bin", "/badlength/r.bin", "/files/none"}) {
        SCOPED_TRACE(path);
        errors = 0;
        doneSize = -1;
        TAutoUpdater& u = MakeUpdater();
        u.StartDownload(base + path);
        ASSERT_TRUE(host.PumpUntil([&] { return Settled(); }));
        EXPECT_EQ(errors, 1);
        EXPECT_EQ(doneSize, -1);
        EXPECT_EQ(host.TerminateRequests, 0);
        EXPECT_NE(access((u.GetUpdateFolder() + "/Upgrader").c_str(), F_OK), 0);
        std::string folder = u.GetUpdateFolder();
        updater.reset();
        EXPECT_NE(access(folder.c_str(), F_OK), 0); // no litter once the component goes
    }
    EXPECT_NE(access((dir / "handover").c_str(), F_OK), 0);
}

TEST_F(AutoUpdater, ProgressOfA50MBDownloadNeverWraps) {
    std::string base = StartServer();
    ASSERT_FALSE(base.empty());
    TAutoUpdater& u = MakeUpdater();
    struct Step {
        int64_t Total, Read;
        int Percents;
    };
    std::vector<Step> steps;
    TObject* sender = nullptr;
    u.OnProgress = [&](TObject* Sender, int64_t Total, int64_t Read, int Percents) {
        sender = Sender;
        steps.push_back({Total, Read, Percents});
    };
    u.StartDownload(base + "/big/50000000");
    ASSERT_TRUE(host.PumpUntil([&] { return Settled(); }, std::chrono::seconds(60)));
    EXPECT_EQ(errors, 0);
    EXPECT_EQ(doneSize, 50000000);
    ASSERT_GT(steps.size(), 2u);
    EXPECT_NE(sender, nullptr);
    EXPECT_NE(sender, &u); // the worker reports
    for (size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(steps[i].Total, 50000000);
        EXPECT_GE(steps[i].Percents, 0);
        EXPECT_LE(steps[i].Percents, 100);
        EXPECT_EQ(steps[i].Percents, (steps[i].Read * 100 + 25000000) / 50000000);
        if (i) {
            EXPECT_GT(steps[i].Read, steps[i - 1].Read);
            EXPECT_GE(steps[i].Percents, steps[i - 1].Percents);
        }
    }
    EXPECT_EQ(steps.back().Read, 50000000);
    EXPECT_EQ(steps.back().Percents, 100);
    // Handed over, the 48 MB stay for the upgrader: inside the test's own folder.
    EXPECT_EQ(u.GetUpdateFolder().rfind(tmp.Path() + "/", 0), 0u) << u.GetUpdateFolder();
}

TEST_F(AutoUpdater, DestroyedWhileFetchingIsClean) {
    std::string base = StartServer();
    ASSERT_FALSE(base.empty());
    // Mid-download, with the worker waiting for its progress report.
    {
        TAutoUpdater& u = MakeUpdater();
        int reports = 0;
        u.OnProgress = [&](TObject*, int64_t, int64_t, int) { ++reports; };
        u.StartDownload(base + "/slow");
        ASSERT_TRUE(host.PumpUntil([&] { return reports > 0; }));
        std::string folder = u.GetUpdateFolder();
        updater.reset();
        EXPECT_NE(access(folder.c_str(), F_OK), 0);
        host.PumpUntil([] { return false; }, std::chrono::milliseconds(200)); // late work finds nobody
    }
    // Mid-check, with nobody pumping; and from inside its own event.
    {
        TAutoUpdater& u = MakeUpdater();
        u.InfoFileURL = base + "/slow";
        u.CheckNow();
        usleep(100000);
        updater.reset();
        host.PumpUntil([] { return false; }, std::chrono::milliseconds(200));
    }
    {
        test::WriteFile(dir / "i.inf", "#date=10/22/2012\r\n");
        TAutoUpdater& u = MakeUpdater();
        u.InfoFileURL = base + "/files/i.inf";
        u.OnNoUpdateAvailable = [this](TObject*) { updater.reset(); };
        u.CheckNow();
        ASSERT_TRUE(host.PumpUntil([&] { return !updater; }));
    }
    EXPECT_EQ(errors, 0);
    EXPECT_EQ(host.TerminateRequests, 0);
}

TEST_F(AutoUpdater, ConnectionTestedEveryTickCheckOnlyWhileActiveAndOffTheWindowThread) {
    std::atomic<bool> connected{false};
    std::atomic<int> tests{0};
    std::thread::id windowThread = std::this_thread::get_id();
    std::atomic<bool> onWindowThread{false};
    TAutoUpdater u(nullptr, &host);
    u.InfoFileURL = "http://127.0.0.1:1/x.inf";
    u.ConnectionTest = [&] {
        ++tests;
        if (std::this_thread::get_id() == windowThread) onWindowThread = true;
        return connected.load();
    };
    EXPECT_EQ(host.RunningTimers(), 1u); // active from the start
    // Inactive, the timer goes on testing the connection, and a connection
    // starts no check.
    u.SetActive(false);
    EXPECT_EQ(host.RunningTimers(), 1u);
    connected = true;
    ASSERT_TRUE(host.PumpUntil([&] {
        if (tests < 2) host.FireTimers();
        return tests == 2;
    }));
    host.PumpUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_FALSE(u.IsChecking());
    EXPECT_EQ(host.RunningTimers(), 1u);
    connected = false;

    u.SetActive(true);
    ASSERT_EQ(host.RunningTimers(), 1u);
    // A tick while the last answer is on its way tests nothing; once it is back,
    // the next tick tests again. Not connected, no tick starts a check.
    ASSERT_TRUE(host.PumpUntil([&] {
        if (tests < 4) host.FireTimers();
        return tests == 4;
    }));
    EXPECT_FALSE(u.IsChecking());
    EXPECT_EQ(host.RunningTimers(), 1u);

    connected = true;
    ASSERT_TRUE(host.PumpUntil([&] {
        host.FireTimers();
        return u.IsChecking();
    }));
    EXPECT_EQ(host.RunningTimers(), 0u); // one automatic check only
    EXPECT_FALSE(onWindowThread);
    u.SetActive(false);
    u.SetActive(true);
    EXPECT_EQ(host.RunningTimers(), 0u);
    host.PumpUntil([&] { return !u.IsChecking(); });
}

TEST_F(AutoUpdater, FailingConnectionTestIsReportedAndRetried) {
    TAutoUpdater u(nullptr, &host);
    u.ConnectionTest = []() -> bool { throw EOSError("no sockets"); };
    host.FireTimers();
    ASSERT_TRUE(host.PumpUntil([&] { return !host.Errors.empty(); }));
    EXPECT_EQ(host.Errors[0], "no sockets");
    EXPECT_EQ(host.RunningTimers(), 1u);
}

TEST_F(AutoUpdater, OnlyOnePerOwner) {
    TComponent form(nullptr);
    new TAutoUpdater(&form, &host);
    try {
        new TAutoUpdater(&form, &host);
        FAIL() << "a second one was accepted";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Only ONE AutoUpdater per form!");
    }
    EXPECT_EQ(form.GetComponentCount(), 1);
}

TEST_F(AutoUpdater, HttpsChecksTheCertificate) {
    if (!test::HaveProgram("openssl")) GTEST_SKIP() << "openssl missing";
    std::string cert = dir / "cert.pem", key = dir / "key.pem";
    std::string cmd = "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=localhost "
                      "-addext subjectAltName=DNS:localhost -keyout " +
                      test::ShellQuote(key) + " -out " + test::ShellQuote(cert) + " >/dev/null 2>&1";
    ASSERT_EQ(test::RunCommand(cmd).ExitCode, 0);
    std::string base = StartServer(cert, key);
    ASSERT_FALSE(base.empty());
    test::WriteFile(dir / "i.inf", "#date=10/22/2012\r\n");
    for (bool trusted : {false, true}) {
        errors = noUpdates = 0;
        TAutoUpdater& u = MakeUpdater();
        u.InfoFileURL = base + "/files/i.inf";
        if (trusted) u.CaFile = cert;
        u.CheckNow();
        ASSERT_TRUE(host.PumpUntil([&] { return Settled(); }));
        EXPECT_EQ(errors, trusted ? 0 : 1);
        EXPECT_EQ(noUpdates, trusted ? 1 : 0);
    }
}

// Whether a "sleep" runs whose parent's command line holds Script.
bool SleepsUnder(const std::string& Script) {
    auto read = [](const std::filesystem::path& P) {
        std::ifstream in(P, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    std::vector<std::string> parents;
    std::vector<std::pair<std::string, std::string>> sleeps; // pid, parent pid
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string pid = e.path().filename();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        if (read(e.path() / "cmdline").find(Script) != std::string::npos) parents.push_back(pid);
        const std::string stat = read(e.path() / "stat");
        const size_t close = stat.rfind(')');
        if (stat.find("(sleep)") == std::string::npos || close == std::string::npos) continue;
        std::istringstream rest(stat.substr(close + 1));
        std::string state, parent;
        rest >> state >> parent;
        sleeps.emplace_back(pid, parent);
    }
    for (const auto& [pid, parent] : sleeps)
        if (std::find(parents.begin(), parents.end(), parent) != parents.end()) return true;
    return false;
}

TEST(Upgrader, ReplacesTheProgramOnceItHasEnded) {
    test::TempDir dir;
    test::TempDir download;
    // The "program" is a copy of the shell, so it can start the upgrader itself
    // and stay, as the program does while its window closes, until told to end.
    ASSERT_EQ(test::RunCommand("cp /bin/sh " + test::ShellQuote(dir / "tessarine")).ExitCode, 0);
    test::WriteFile(download / "Upgrade.tmp", "new release");
    test::WriteFile(download / "Upgrader", DefaultUpgraderScript());
    std::string cmd = "cd " + test::ShellQuote(dir.Path()) +
                      " && ./tessarine -c 'sh \"$0\" tessarine \"$1\" r.bin & "
                      "while [ ! -e end ]; do sleep 0.02; done; exit 0' " +
                      test::ShellQuote(download / "Upgrader") + " " + test::ShellQuote(download / "Upgrade.tmp") +
                      " >/dev/null 2>&1 &";
    ASSERT_EQ(test::RunCommand(cmd).ExitCode, 0);
    // Once the upgrader sleeps in its wait it has seen the program running:
    // the program must be untouched then.
    bool seen = false;
    for (int i = 0; i < 3000 && !(seen = SleepsUnder(download / "Upgrader")); ++i) usleep(10000);
    ASSERT_TRUE(seen) << "the upgrader never waited";
    EXPECT_NE(test::ReadFile(dir / "tessarine"), "new release");
    test::WriteFile(dir / "end", "");
    for (int i = 0; i < 500 && test::ReadFile(dir / "tessarine") != "new release"; ++i) usleep(10000);
    EXPECT_EQ(test::ReadFile(dir / "tessarine"), "new release");
    struct stat st {};
    ASSERT_EQ(stat((dir / "tessarine").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    // The upgrader removes the download, then itself: wait for both.
    for (int i = 0; i < 500 && (access((download / "Upgrade.tmp").c_str(), F_OK) == 0 ||
                                access((download / "Upgrader").c_str(), F_OK) == 0);
         ++i)
        usleep(10000);
    EXPECT_NE(access((download / "Upgrade.tmp").c_str(), F_OK), 0);
    EXPECT_NE(access((download / "Upgrader").c_str(), F_OK), 0);

    if (test::HaveProgram("shellcheck")) {
        test::WriteFile(dir / "upgrader.sh", DefaultUpgraderScript());
        test::CommandResult check = test::RunCommand("shellcheck -s sh " + test::ShellQuote(dir / "upgrader.sh"));
        EXPECT_EQ(check.ExitCode, 0) << check.Output;
    }
}

} // namespace
} // namespace tess
