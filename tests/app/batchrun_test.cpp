#include "app/batchrun.h"

#include "app/options.h"
#include "tests/app/standins.h"
#include "platform/shell/trash.h"
#include "tests/support/testsupport.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace tess {
namespace {

using test::ReadCalls;
using test::ReadFile;
using test::RunCommand;
using test::ShellQuote;
using test::WriteFile;

bool Exists(const std::string& Path) { return access(Path.c_str(), F_OK) == 0; }

class BatchRunTest : public ::testing::Test {
protected:
    test::TempDir Root;
    std::string App = Root / "app dir";
    std::string Conv = Root / "conv dir";
    std::string Raw = Root / "raw files";
    std::string TiffOut = Root / "tiff out";
    std::string DngOut = Root / "dng out";
    std::string Work = Root / "work";
    std::string Trash = Root / "data/Trash";
    TConversionOptions Options;
    std::unique_ptr<TProcessRunner> Runner = NewPosixProcessRunner();
    std::unique_ptr<TBatchRun> Run;
    std::vector<std::string> Errors, Messages;
    std::string OldCwd;

    void SetUp() override {
        // The home trash of this test lives in its own folder.
        setenv("XDG_DATA_HOME", (Root / "data").c_str(), 1);
        for (const std::string& d : {App, Conv, Raw, TiffOut, DngOut, Work}) ASSERT_EQ(mkdir(d.c_str(), 0700), 0);
        test::WriteDcrawStandIn(App + "/dcraw");
        test::WriteDNGStandIn(Conv + "/DNG Converter");
        Options.DNGConverterPath = Conv + "/DNG Converter";
        Options.Reset(true);
        Options.TIFFDir = TiffOut;
        Options.DNGDir = DngOut;
        Options.md5Check = true;
        Options.detailsCheck = false;
        Run = std::make_unique<TBatchRun>(Options, TConversionPaths {App + "/", Work}, *Runner,
                                          [](const std::string& P) { return MoveToTrash(P); });
        Run->OnError = [this](const std::string& T) { Errors.push_back(T); };
        Run->OnMessage = [this](const std::string& T) { Messages.push_back(T); };
        // Anything a name could make the script run would land here.
        char* cwd = getcwd(nullptr, 0);
        OldCwd = cwd;
        free(cwd);
        ASSERT_EQ(chdir(Root.Path().c_str()), 0);
    }
    void TearDown() override { EXPECT_EQ(chdir(OldCwd.c_str()), 0); }

    std::string AddRaw(const std::string& Name) {
        WriteFile(Raw + "/" + Name, "raw data of " + Name);
        return Raw + "/" + Name;
    }
    std::vector<std::vector<std::string>> DcrawCalls() { return ReadCalls(App + "/calls.log"); }
    std::vector<std::vector<std::string>> DNGCalls() { return ReadCalls(Conv + "/calls.log"); }
    static bool Verifies(const std::string& Folder, const std::string& Md5) {
        return RunCommand("cd " + ShellQuote(Folder) + " && md5sum -c --strict -- " + ShellQuote(Md5) + " >/dev/null 2>&1")
                   .ExitCode == 0;
    }
    void ExpectRunEnded() {
        EXPECT_FALSE(Run->IsRunning());
        EXPECT_TRUE(Run->RunEnabled);
        EXPECT_FALSE(Run->ProcessingWindow.Visible);
        EXPECT_FALSE(Run->Hourglass);
        EXPECT_FALSE(Exists(Run->ScriptPath()));
        EXPECT_FALSE(Exists(Root / "pwned"));
    }
};

TEST_F(BatchRunTest, OneFileToTIFFAndDNGWithChecksums) {
    std::string raw = AddRaw("a b.cr2");
    ASSERT_TRUE(Run->OneBtnClick(Raw, "a b.cr2"));
    EXPECT_EQ(Errors, std::vector<std::string>());
    EXPECT_EQ(Messages, std::vector<std::string>());

    std::vector<std::string> dcraw = {"-v", "-o", "2", "-w", "-q", "3", "-g", "2.2", "0", "-H", "0", "-M", "-T", raw};
    std::vector<std::string> dng = {"-u", "-e", "-p1", "-cr5.4", "-dng1.3", "-d", DngOut, raw};
    EXPECT_EQ(DcrawCalls(), std::vector<std::vector<std::string>>({dcraw}));
    EXPECT_EQ(DNGCalls(), std::vector<std::vector<std::string>>({dng}));

    EXPECT_EQ(ReadFile(TiffOut + "/a b.TIF"), "TIFF of a b.cr2");
    EXPECT_FALSE(Exists(Raw + "/a b.tiff"));
    EXPECT_EQ(ReadFile(DngOut + "/a b.DNG"), "DNG of a b.cr2");
    EXPECT_TRUE(Verifies(TiffOut, "a b.TIF.md5"));
    EXPECT_TRUE(Verifies(DngOut, "a b.DNG.md5"));
    // The last script went to the recycle bin.
    EXPECT_NE(ReadFile(Trash + "/files/proc.bat").find("DNG Converter"), std::string::npos);
    ExpectRunEnded();

    // No selection, or a file that is gone: nothing runs.
    ASSERT_TRUE(Run->OneBtnClick(Raw, ""));
    ASSERT_TRUE(Run->OneBtnClick(Raw, "gone.cr2"));
    EXPECT_EQ(DcrawCalls().size(), 1u);
    // Neither output chosen.
    Options.TIFFCheck = false;
    Options.DNGCheck = false;
    ASSERT_TRUE(Run->OneBtnClick(Raw, "a b.cr2"));
    EXPECT_EQ(Errors, std::vector<std::string>({kNothingToProcess}));
    EXPECT_EQ(DcrawCalls().size(), 1u);
}

TEST_F(BatchRunTest, WholeFolderOfAwkwardNames) {
    const std::vector<std::string> names = {
        "plain.cr2",       "two words.nef", "it's.cr2",         "say \"hi\".cr2", "$(touch pwned).cr2",
        "`touch pwned`.cr2", "a;touch pwned;.cr2", "a&touch pwned&.cr2", "100%.cr2", "back\\slash.cr2",
        "line\ntouch pwned\n.cr2", "-n.cr2"};
    for (const std::string& n : names) AddRaw(n);
    ASSERT_TRUE(Run->ProcBtnClick(Raw, names));
    EXPECT_EQ(Errors, std::vector<std::string>());

    auto dcraw = DcrawCalls();
    auto dng = DNGCalls();
    ASSERT_EQ(dcraw.size(), names.size());
    ASSERT_EQ(dng.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(dcraw[i].back(), Raw + "/" + names[i]);
        EXPECT_EQ(dng[i].back(), Raw + "/" + names[i]);
        std::string stem = names[i].substr(0, names[i].rfind('.'));
        EXPECT_EQ(ReadFile(TiffOut + "/" + stem + ".TIF"), "TIFF of " + names[i]);
        EXPECT_EQ(ReadFile(DngOut + "/" + stem + ".DNG"), "DNG of " + names[i]);
        EXPECT_TRUE(Verifies(TiffOut, stem + ".TIF.md5"));
        EXPECT_TRUE(Verifies(DngOut, stem + ".DNG.md5"));
    }
    EXPECT_EQ(Run->BatchProgress.Max, static_cast<int>(names.size()) - 1);
    EXPECT_EQ(Run->BatchProgress.Position, static_cast<int>(names.size()) - 1);
    ExpectRunEnded();

    // An empty folder opens and closes the window and ends normally.
    ASSERT_TRUE(Run->ProcBtnClick(Raw + "/../work", {}));
    EXPECT_EQ(Run->BatchProgress.Max, -1);
    EXPECT_EQ(Run->BatchProgress.Position, 0);
    ExpectRunEnded();
}

TEST_F(BatchRunTest, AbortDuringTheFirstFileStopsAfterItsStep) {
    AddRaw("a.cr2");
    AddRaw("b.cr2");
    int pumped = 0;
    bool secondRunStarted = true;
    Run->Pump.ProcessMessages = [&] {
        if (pumped++ == 0) {
            // What the window would allow during the wait: another run, then Abort.
            secondRunStarted = Run->OneBtnClick(Raw, "b.cr2") || Run->ProcBtnClick(Raw, {"b.cr2"});
            Run->AbortBtnClick();
        }
    };
    ASSERT_TRUE(Run->ProcBtnClick(Raw, {"a.cr2", "b.cr2"}));
    EXPECT_FALSE(secondRunStarted);
    EXPECT_EQ(Messages, std::vector<std::string>({kAbortMessage}));

    // The running TIFF conversion finished with its checksum; nothing after it ran.
    EXPECT_EQ(DcrawCalls().size(), 1u);
    EXPECT_EQ(DNGCalls().size(), 0u);
    EXPECT_TRUE(Verifies(TiffOut, "a.TIF.md5"));
    EXPECT_FALSE(Exists(DngOut + "/a.DNG.md5"));
    EXPECT_FALSE(Exists(TiffOut + "/b.TIF"));
    // The DNG script of the file was written, not run, and went to the recycle bin.
    EXPECT_NE(ReadFile(Trash + "/files/proc.bat").find("DNG Converter"), std::string::npos);
    ExpectRunEnded();

    // The next run works normally.
    Run->Pump.ProcessMessages = nullptr;
    ASSERT_TRUE(Run->OneBtnClick(Raw, "b.cr2"));
    EXPECT_TRUE(Verifies(TiffOut, "b.TIF.md5"));
    EXPECT_TRUE(Verifies(DngOut, "b.DNG.md5"));
}

TEST_F(BatchRunTest, FailingConverterLeavesNoChecksumOfAnOlderOutput) {
    AddRaw("a.cr2");
    // Outputs and checksums of an earlier run.
    WriteFile(TiffOut + "/a.TIF", "old tiff");
    WriteFile(TiffOut + "/a.TIF.md5", "old checksum");
    WriteFile(DngOut + "/a.dng", "old dng");
    WriteFile(DngOut + "/a.DNG.md5", "old checksum");
    WriteFile(App + "/fail", "3");
    WriteFile(Conv + "/nooutput", "");
    ASSERT_TRUE(Run->OneBtnClick(Raw, "a.cr2"));

    for (const std::string& gone : {TiffOut + "/a.TIF", TiffOut + "/a.TIF.md5", DngOut + "/a.dng", DngOut + "/a.DNG.md5"})
        EXPECT_FALSE(Exists(gone)) << gone;
    ASSERT_EQ(Run->Failures().size(), 2u);
    EXPECT_EQ(Run->Failures()[0], "a.cr2 to TIFF: the conversion ended with status 3");
    EXPECT_EQ(Run->Failures()[1], "a.cr2 to DNG: no output was written");
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_EQ(Errors[0], "Conversion failed:\n" + Run->Failures()[0] + "\n" + Run->Failures()[1]);
    ExpectRunEnded();

    // A converter that reports success but writes nothing fails too.
    unlink((App + "/fail").c_str());
    WriteFile(App + "/nooutput", "");
    Options.DNGCheck = false;
    Errors.clear();
    ASSERT_TRUE(Run->OneBtnClick(Raw, "a.cr2"));
    EXPECT_EQ(Run->Failures().size(), 1u);
    EXPECT_FALSE(Exists(TiffOut + "/a.TIF.md5"));
}

TEST_F(BatchRunTest, ProblemsEndTheRunCleanly) {
    AddRaw("a.cr2");
    // A highlight mode the converter cannot take: nothing runs.
    Options.HighlCombo = 11;
    ASSERT_TRUE(Run->OneBtnClick(Raw, "a.cr2"));
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_NE(Errors[0].find("Rebuild 9"), std::string::npos);
    EXPECT_EQ(DcrawCalls().size(), 0u);
    ExpectRunEnded();

    // The script cannot be written: the error is reported and the run ends.
    Options.HighlCombo = 0;
    rmdir(Work.c_str());
    Errors.clear();
    ASSERT_TRUE(Run->OneBtnClick(Raw, "a.cr2"));
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_NE(Errors[0].find("proc.bat"), std::string::npos);
    EXPECT_EQ(DcrawCalls().size(), 0u);
    ExpectRunEnded();
}

TEST_F(BatchRunTest, WaitingUsesAlmostNoProcessorTime) {
    AddRaw("slow.cr2");
    WriteFile(App + "/sleep", "3");
    Options.DNGCheck = false;
    int pipefd[2];
    ASSERT_EQ(pipe(pipefd), 0);
    std::atomic<int> pumped {0};
    Run->Pump.Descriptors = [&] { return std::vector<int> {pipefd[0]}; };
    Run->Pump.TimeoutMs = [] { return -1; };
    Run->Pump.ProcessMessages = [&] {
        ++pumped;
        char buf[16];
        struct pollfd p = {pipefd[0], POLLIN, 0};
        while (poll(&p, 1, 0) == 1 && read(pipefd[0], buf, sizeof buf) > 0) {}
    };
    // A message arrives in the middle of the conversion.
    std::thread poster([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        ASSERT_EQ(write(pipefd[1], "m", 1), 1);
    });

    rusage before {}, after {};
    getrusage(RUSAGE_SELF, &before);
    auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(Run->OneBtnClick(Raw, "slow.cr2"));
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    getrusage(RUSAGE_SELF, &after);
    poster.join();
    close(pipefd[0]);
    close(pipefd[1]);

    auto micros = [](const rusage& r) {
        return (r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1000000L + r.ru_utime.tv_usec + r.ru_stime.tv_usec;
    };
    EXPECT_GE(seconds, 3.0);
    EXPECT_LT(micros(after) - micros(before), 150000L) << "the wait must block, not poll";
    // Once before waiting, once for the message; a few more at most.
    EXPECT_GE(pumped.load(), 2);
    EXPECT_LE(pumped.load(), 5);
    EXPECT_TRUE(Verifies(TiffOut, "slow.TIF.md5"));
}

} // namespace
} // namespace tess
