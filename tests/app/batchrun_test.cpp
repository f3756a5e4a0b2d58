#include "app/batchrun.h"

#include "app/options.h"
#include "platform/shell/trash.h"
#include "platform/sys/sysutils.h"
#include "tests/app/standins.h"
#include "tests/support/testsupport.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <poll.h>
#include <set>
#include <sys/file.h>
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
// Empties a folder (the output folders between cases).
void Clear(const std::string& Folder) { RunCommand("find " + ShellQuote(Folder) + " -mindepth 1 -delete"); }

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
        Run = std::make_unique<TBatchRun>(Options, TConversionPaths{App + "/", Work}, *Runner,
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
        return RunCommand("cd " + ShellQuote(Folder) + " && md5sum -c --strict -- " + ShellQuote(Md5) +
                          " >/dev/null 2>&1")
                   .ExitCode == 0;
    }
    static std::set<std::string> Names(const std::string& Folder) {
        std::vector<std::string> v = test::FolderNames(Folder);
        return {v.begin(), v.end()};
    }
    // Writes Folder/File and its checksum file Folder/Sum as md5sum makes it.
    static void WriteWithChecksum(const std::string& Folder, const std::string& File, const std::string& Text,
                                  const std::string& Sum) {
        WriteFile(Folder + "/" + File, Text);
        ASSERT_EQ(RunCommand("cd " + ShellQuote(Folder) + " && /usr/bin/md5sum -- " + ShellQuote(File) + " > " +
                             ShellQuote(Sum))
                      .ExitCode,
                  0);
    }
    // Outputs and checksums of an earlier run of Stem, that md5sum -c passes.
    void WriteOlderOutputs(const std::string& Stem) {
        WriteWithChecksum(TiffOut, Stem + ".TIF", "old tiff", Stem + ".TIF.md5");
        WriteWithChecksum(DngOut, Stem + ".dng", "old dng", Stem + ".DNG.md5");
        OldTiffSum = ReadFile(TiffOut + "/" + Stem + ".TIF.md5");
        OldDngSum = ReadFile(DngOut + "/" + Stem + ".DNG.md5");
    }
    std::string OldTiffSum, OldDngSum;
    // They are back, and nothing else is in the output folders (the TIFF
    // folder only when Tiff is set).
    void ExpectOlderOutputs(const std::string& Stem, bool Tiff = true) {
        if (Tiff) {
            EXPECT_EQ(ReadFile(TiffOut + "/" + Stem + ".TIF"), "old tiff");
            EXPECT_EQ(ReadFile(TiffOut + "/" + Stem + ".TIF.md5"), OldTiffSum);
            EXPECT_EQ(Names(TiffOut), std::set<std::string>({Stem + ".TIF", Stem + ".TIF.md5"}));
        }
        EXPECT_EQ(ReadFile(DngOut + "/" + Stem + ".dng"), "old dng");
        EXPECT_EQ(ReadFile(DngOut + "/" + Stem + ".DNG.md5"), OldDngSum);
        EXPECT_EQ(Names(DngOut), std::set<std::string>({Stem + ".dng", Stem + ".DNG.md5"}));
        EXPECT_FALSE(Exists(Work + "/" + kStepRecordName));
    }
    // What the next start says of a.cr2's step to Kind killed in mid-step,
    // with its converter's file removed and the older outputs put back.
    std::string KilledStepNotice(const std::string& Kind) const {
        const std::string back = Kind == "TIFF" ? TiffOut + "/a.TIF, " + TiffOut + "/a.TIF.md5"
                                                : DngOut + "/a.dng, " + DngOut + "/a.DNG.md5";
        return "The conversion of " + Raw + "/a.cr2 to " + Kind +
               " did not finish: the program ended during it, and a.cr2 was not converted to " + Kind +
               ". What the conversion had made was removed. The older outputs were put back: " + back + ".";
    }
    // A RAW folder holding a.cr2 alone (Moved, where an earlier case moved it,
    // gone), and the older outputs of a.cr2 alone in the output folders.
    void StartOverWithOlderOutputs(const std::string& Moved) {
        RunCommand("rm -rf " + ShellQuote(Moved) + " " + ShellQuote(Raw));
        ASSERT_EQ(mkdir(Raw.c_str(), 0700), 0);
        AddRaw("a.cr2");
        Clear(TiffOut);
        Clear(DngOut);
        WriteOlderOutputs("a");
    }
    // Every checksum file in both output folders passes md5sum -c there.
    void ExpectEveryChecksumPasses() {
        for (const std::string& folder : {TiffOut, DngOut}) {
            for (const std::string& n : Names(folder)) {
                if (n.ends_with(".md5")) {
                    EXPECT_TRUE(Verifies(folder, n)) << folder << "/" << n;
                }
            }
        }
    }
    // Starts the program converting a.cr2 of the fixture's folders, waits until
    // Ready, and kills it as a power cut would; the converter it ran ends with it.
    void KillProgramWhen(const std::function<bool()>& Ready) {
        auto program =
            test::StartThisTest("BatchRunChild.ConvertsTheFileOfTheEnvironment", "TESS_BATCH_CHILD_ROOT", Root.Path());
        ASSERT_TRUE(program);
        ASSERT_TRUE(test::WaitUntil(Ready));
        program->Kill(SIGKILL);
        program->Wait();
    }
    // The program's converter, steered from its folder, is killed with it once
    // it has written half its file Half and the step record was refreshed after.
    void KillInMidStep(const std::string& Steering, const std::string& Half) {
        WriteFile(Steering + "/killhalf", "");
        WriteFile(Steering + "/hanghalf", "");
        KillProgramWhen([&] { return RecordSaw(Half); });
        const int converter = std::atoi(ReadFile(Steering + "/pid").c_str());
        EXPECT_TRUE(test::WaitUntil([&] { return test::Ended(converter); }));
        unlink((Steering + "/killhalf").c_str());
        unlink((Steering + "/hanghalf").c_str());
    }
    // The program's converter, steered from its folder, is killed with it
    // before it has written anything.
    void KillBeforeTheConverterWrites(const std::string& Steering) {
        unlink((Steering + "/pid").c_str());
        WriteFile(Steering + "/sleep", "1000");
        KillProgramWhen([&] { return Exists(Steering + "/pid") && Exists(Work + "/" + kStepRecordName); });
        const int converter = std::atoi(ReadFile(Steering + "/pid").c_str());
        EXPECT_TRUE(test::WaitUntil([&] { return test::Ended(converter); }));
        unlink((Steering + "/sleep").c_str());
    }
    // The step record names the file at Path as one its programs wrote, as it is now.
    bool RecordSaw(const std::string& Path) {
        std::string seen = test::SeenFields(Path), record;
        try {
            record = ReadFile(Work + "/" + kStepRecordName);
        } catch (...) {
            return false;
        }
        return !seen.empty() && record.find(test::Fields({"seen", Path}) + seen) != std::string::npos;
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

    // The TIFF converter works in the RAW file's folder and is given the file relative to it.
    std::vector<std::string> dcraw = {"-v",  "-o", "2",  "-w", "-q", "3",  "-g",
                                      "2.2", "0",  "-H", "0",  "-M", "-T", "./a b.cr2"};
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
    const std::vector<std::string> names = {"plain.cr2",          "two words.nef",           "it's.cr2",
                                            "say \"hi\".cr2",     "$(touch pwned).cr2",      "`touch pwned`.cr2",
                                            "a;touch pwned;.cr2", "a&touch pwned&.cr2",      "100%.cr2",
                                            "back\\slash.cr2",    "line\ntouch pwned\n.cr2", "-n.cr2"};
    for (const std::string& n : names) AddRaw(n);
    // The files done, as the window sees them while each converter runs.
    std::vector<int> seen;
    Run->Pump.ProcessMessages = [&] {
        if (seen.empty() || seen.back() != Run->BatchProgress.Position) seen.push_back(Run->BatchProgress.Position);
    };
    ASSERT_TRUE(Run->ProcBtnClick(Raw, names));
    Run->Pump.ProcessMessages = nullptr;
    EXPECT_EQ(Errors, std::vector<std::string>());
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[0], 0);
    EXPECT_EQ(seen[1], 1) << "the first file done shows while the second converts";

    auto dcraw = DcrawCalls();
    auto dng = DNGCalls();
    ASSERT_EQ(dcraw.size(), names.size());
    ASSERT_EQ(dng.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(dcraw[i].back(), "./" + names[i]);
        EXPECT_EQ(dng[i].back(), Raw + "/" + names[i]);
        std::string stem = names[i].substr(0, names[i].rfind('.'));
        EXPECT_EQ(ReadFile(TiffOut + "/" + stem + ".TIF"), "TIFF of " + names[i]);
        EXPECT_EQ(ReadFile(DngOut + "/" + stem + ".DNG"), "DNG of " + names[i]);
        EXPECT_TRUE(Verifies(TiffOut, stem + ".TIF.md5"));
        EXPECT_TRUE(Verifies(DngOut, stem + ".DNG.md5"));
    }
    EXPECT_EQ(Run->BatchProgress.Max, static_cast<int>(names.size()));
    EXPECT_EQ(Run->BatchProgress.Position, static_cast<int>(names.size()));
    ExpectRunEnded();

    // An empty folder opens and closes the window and ends normally.
    ASSERT_TRUE(Run->ProcBtnClick(Raw + "/../work", {}));
    EXPECT_EQ(Run->BatchProgress.Max, 0);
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

TEST_F(BatchRunTest, AFailedConverterKeepsTheOlderOutputAndSaysWhatHappened) {
    AddRaw("a.cr2");
    // Outputs and checksums of an earlier run.
    WriteOlderOutputs("a");
    WriteFile(App + "/fail", "3");
    WriteFile(Conv + "/nooutput", "");
    ASSERT_TRUE(Run->OneBtnClick(Raw, "a.cr2"));

    ExpectOlderOutputs("a");
    ASSERT_EQ(Run->Failures().size(), 2u);
    EXPECT_EQ(Run->Failures()[0], "a.cr2 to TIFF: the converter wrote no a.tiff (the conversion ended with status 3)");
    EXPECT_EQ(Run->Failures()[1], "a.cr2 to DNG: the converter wrote no a.DNG into " + DngOut);
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_EQ(Errors[0].substr(0, Errors[0].find("\n\n")),
              "Conversion failed:\n" + Run->Failures()[0] + "\n" + Run->Failures()[1]);
    // Where the converters' own words are.
    EXPECT_NE(Errors[0].find("\"Show Processing Details\""), std::string::npos);
    EXPECT_NE(Errors[0].find(Work + "/details.log"), std::string::npos);
    ExpectRunEnded();

    // A converter that reports success but writes nothing fails too.
    unlink((App + "/fail").c_str());
    WriteFile(App + "/nooutput", "");
    Options.DNGCheck = false;
    Options.detailsCheck = true;
    Errors.clear();
    ASSERT_TRUE(Run->OneBtnClick(Raw, "a.cr2"));
    EXPECT_EQ(Run->Failures(), std::vector<std::string>({"a.cr2 to TIFF: the converter wrote no a.tiff"}));
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_NE(Errors[0].find("are in Processing Details and in " + Work + "/details.log"), std::string::npos);
    ExpectOlderOutputs("a");

    // A good conversion replaces the older output and leaves nothing else.
    unlink((App + "/nooutput").c_str());
    ASSERT_TRUE(Run->OneBtnClick(Raw, "a.cr2"));
    EXPECT_EQ(Run->Failures(), std::vector<std::string>());
    EXPECT_EQ(ReadFile(TiffOut + "/a.TIF"), "TIFF of a.cr2");
    EXPECT_TRUE(Verifies(TiffOut, "a.TIF.md5"));
    EXPECT_EQ(Names(TiffOut), std::set<std::string>({"a.TIF", "a.TIF.md5"}));
    ExpectRunEnded();
}

TEST_F(BatchRunTest, AStuckConverterCanBeStoppedAfterAbort) {
    AddRaw("a.cr2");
    AddRaw("b.cr2");
    WriteOlderOutputs("a");
    WriteFile(App + "/sleep", "1000");
    std::vector<std::string> questions;
    bool stillRunningAfterNo = false;
    int answers = 0;
    Run->OnConfirm = [&](const std::string& Text) {
        questions.push_back(Text);
        return ++answers == 2; // no, then yes
    };
    int pumped = 0;
    Run->Pump.TimeoutMs = [] { return 10; };
    Run->Pump.ProcessMessages = [&] {
        if (!Exists(App + "/pid")) return;
        // Abort, then Abort again as the converter goes on, twice.
        ++pumped;
        if (pumped == 1 || pumped == 2) Run->AbortBtnClick();
        if (pumped == 3) {
            stillRunningAfterNo = !test::Ended(std::atoi(ReadFile(App + "/pid").c_str()));
            Run->AbortBtnClick();
        }
    };
    ASSERT_TRUE(Run->ProcBtnClick(Raw, {"a.cr2", "b.cr2"}));

    EXPECT_EQ(Messages, std::vector<std::string>({kAbortMessage}));
    EXPECT_EQ(questions, std::vector<std::string>(2, StopConverterQuestion("a.cr2 to TIFF")));
    EXPECT_TRUE(stillRunningAfterNo);
    const int converter = std::atoi(ReadFile(App + "/pid").c_str());
    EXPECT_TRUE(test::WaitUntil([&] { return test::Ended(converter); }));
    EXPECT_EQ(Run->Failures(), std::vector<std::string>()) << "a stop the user asked for is no failure";
    EXPECT_EQ(Errors, std::vector<std::string>());
    // Nothing after the stopped step ran, and nothing of it stayed.
    EXPECT_EQ(DcrawCalls().size(), 1u);
    EXPECT_EQ(DNGCalls().size(), 0u);
    ExpectOlderOutputs("a");
    EXPECT_FALSE(Exists(Raw + "/a.tiff"));
    ExpectRunEnded();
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
    std::atomic<int> pumped{0};
    Run->Pump.Descriptors = [&] { return std::vector<int>{pipefd[0]}; };
    Run->Pump.TimeoutMs = [] { return -1; };
    Run->Pump.ProcessMessages = [&] {
        ++pumped;
        char buf[16];
        struct pollfd p = {pipefd[0], POLLIN, 0};
        while (poll(&p, 1, 0) == 1 && read(pipefd[0], buf, sizeof buf) > 0) {
        }
    };
    // A message arrives in the middle of the conversion.
    std::thread poster([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        ASSERT_EQ(write(pipefd[1], "m", 1), 1);
    });

    rusage before{}, after{};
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
    // Once before waiting, once for the message, once a second for the step
    // record; a few more at most.
    EXPECT_GE(pumped.load(), 2);
    EXPECT_LE(pumped.load(), 5 + static_cast<int>(seconds));
    EXPECT_TRUE(Verifies(TiffOut, "slow.TIF.md5"));
}

// Where an output folder of a case lies.
enum class Place { Own, RawFolder, LinkToRawFolder };

struct SafetyCase {
    const char* Name;
    std::vector<std::string> Sources;
    Place TIFF, DNG;
    std::vector<std::string> Others;                          // files of the user's beside the sources, not converted
    std::vector<std::string> Failures;                        // exactly these, in order
    std::vector<std::pair<std::string, std::string>> Outputs; // output name and contents, with a checksum
};

TEST_F(BatchRunTest, SourcesAndFilesInTheWayAreNeverReplaced) {
    const SafetyCase cases[] = {
        {"a source named like the converter's own output",
         {"x.tiff"},
         Place::Own,
         Place::Own,
         {},
         {"x.tiff to TIFF: refused, it would overwrite the source file x.tiff"},
         {{"x.DNG", "DNG of x.tiff"}}},
        {"TIFF folder is the RAW folder",
         {"y.TIF"},
         Place::RawFolder,
         Place::Own,
         {},
         {"y.TIF to TIFF: refused, it would overwrite the source file y.TIF"},
         {{"y.DNG", "DNG of y.TIF"}}},
        {"TIFF folder reached through a link",
         {"c.TIF"},
         Place::LinkToRawFolder,
         Place::Own,
         {},
         {"c.TIF to TIFF: refused, it would overwrite the source file c.TIF"},
         {{"c.DNG", "DNG of c.TIF"}}},
        {"DNG folder is the RAW folder",
         {"z.dng"},
         Place::Own,
         Place::RawFolder,
         {},
         {"z.dng to DNG: refused, it would overwrite the source file z.dng"},
         {{"z.TIF", "TIFF of z.dng"}}},
        {"another source of the batch in the way",
         {"b.cr2", "b.TIF"},
         Place::RawFolder,
         Place::RawFolder,
         {},
         {"b.cr2 to TIFF: refused, it would overwrite the source file b.TIF",
          "b.TIF to TIFF: refused, it would overwrite the source file b.TIF",
          "b.TIF to DNG: refused, it would overwrite b.DNG, written for another file of this run"},
         {{"b.DNG", "DNG of b.cr2"}}},
        {"two sources with one stem",
         {"a.cr2", "a.nef"},
         Place::Own,
         Place::Own,
         {},
         {"a.nef to TIFF: refused, it would overwrite a.TIF, written for another file of this run",
          "a.nef to DNG: refused, it would overwrite a.DNG, written for another file of this run"},
         {{"a.TIF", "TIFF of a.cr2"}, {"a.DNG", "DNG of a.cr2"}}},
        {"a file of the user's where the converter writes",
         {"d.cr2"},
         Place::Own,
         Place::Own,
         {"d.tiff"},
         {"d.cr2 to TIFF: refused, it would overwrite the existing file d.tiff"},
         {{"d.DNG", "DNG of d.cr2"}}},
    };
    int n = 0;
    for (const SafetyCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::string raw = Root / ("case " + std::to_string(++n));
        ASSERT_EQ(mkdir(raw.c_str(), 0700), 0);
        auto folder = [&](Place P, const std::string& Own) {
            std::string f = raw + " " + Own;
            if (P == Place::RawFolder) return raw;
            int made = P == Place::LinkToRawFolder ? symlink(raw.c_str(), f.c_str()) : mkdir(f.c_str(), 0700);
            EXPECT_EQ(made, 0);
            return f;
        };
        Options.TIFFDir = folder(c.TIFF, "tiff");
        Options.DNGDir = folder(c.DNG, "dng");
        for (const std::string& f : c.Sources) WriteFile(raw + "/" + f, "raw data of " + f);
        for (const std::string& f : c.Others) WriteFile(raw + "/" + f, "the user's " + f);

        ASSERT_TRUE(Run->ProcBtnClick(raw, c.Sources));
        EXPECT_EQ(Run->Failures(), c.Failures);
        for (const std::string& f : c.Sources) EXPECT_EQ(ReadFile(raw + "/" + f), "raw data of " + f) << f;
        for (const std::string& f : c.Others) EXPECT_EQ(ReadFile(raw + "/" + f), "the user's " + f) << f;
        for (const auto& [name, contents] : c.Outputs) {
            std::string dir = name.ends_with(".DNG") ? Options.DNGDir : Options.TIFFDir;
            EXPECT_EQ(ReadFile(dir + "/" + name), contents) << name;
            EXPECT_TRUE(Verifies(dir, name + ".md5")) << name;
        }
        ExpectRunEnded();
    }
}

TEST_F(BatchRunTest, KilledConverterLeavesNoPartialOutput) {
    struct Case {
        const char* Name;
        std::string SteeringFolder; // the killed converter's
        std::string Failure;
    } cases[] = {
        {"TIFF converter", App, "a.cr2 to TIFF: the converter was ended by signal 9"},
        {"DNG converter", Conv, "a.cr2 to DNG: the converter was ended by signal 9"},
    };
    AddRaw("a.cr2");
    AddRaw("b.cr2");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Clear(TiffOut);
        Clear(DngOut);
        WriteFile(c.SteeringFolder + "/killhalf", "a.cr2");
        bool tiffKilled = c.SteeringFolder == App;
        std::string older = tiffKilled ? TiffOut + "/a.TIF" : DngOut + "/a.DNG";
        WriteFile(older, "older output");
        WriteFile(older + ".md5", "older checksum");
        ASSERT_TRUE(Run->ProcBtnClick(Raw, {"a.cr2", "b.cr2"}));
        unlink((c.SteeringFolder + "/killhalf").c_str());

        EXPECT_EQ(Run->Failures(), std::vector<std::string>({c.Failure}));
        EXPECT_EQ(ReadFile(Raw + "/a.cr2"), "raw data of a.cr2");
        EXPECT_EQ(ReadFile(Raw + "/b.cr2"), "raw data of b.cr2");
        // Nothing of the killed step stays, under its name or beside the RAW
        // file, and the older output is back.
        EXPECT_FALSE(Exists(Raw + "/a.tiff"));
        EXPECT_EQ(ReadFile(older), "older output");
        EXPECT_EQ(ReadFile(older + ".md5"), "older checksum");
        EXPECT_EQ(Names(tiffKilled ? TiffOut : DngOut).size(), 4u);
        // The other output of the file and the next file are whole.
        EXPECT_TRUE(tiffKilled ? Verifies(DngOut, "a.DNG.md5") : Verifies(TiffOut, "a.TIF.md5"));
        EXPECT_TRUE(Verifies(TiffOut, "b.TIF.md5"));
        EXPECT_TRUE(Verifies(DngOut, "b.DNG.md5"));
        ExpectRunEnded();
    }
}

TEST_F(BatchRunTest, ChecksumThatCannotBeWrittenIsListedAndTheRunGoesOn) {
    // The longest names the folder takes get their checksum; one byte more and
    // the checksum fails, and with it the step.
    const std::string longest = std::string(247, 'n') + ".cr2"; // n...n.TIF.md5 is 255 bytes
    const std::string tooLong = std::string(248, 'm') + ".cr2";
    const std::vector<std::string> names = {"a.cr2", longest, tooLong, "z.cr2"};
    for (const std::string& n : names) AddRaw(n);
    ASSERT_TRUE(Run->ProcBtnClick(Raw, names));

    std::string m = tooLong.substr(0, 248);
    ASSERT_EQ(Run->Failures().size(), 2u);
    EXPECT_EQ(Run->Failures()[0], tooLong + " to TIFF: Cannot create " + TiffOut + "/" + m +
                                      ".TIF.md5: File name too long; the new " + m + ".TIF is not kept");
    EXPECT_EQ(Run->Failures()[1], tooLong + " to DNG: Cannot create " + DngOut + "/" + m +
                                      ".DNG.md5: File name too long; the new " + m + ".DNG is not kept");
    for (const std::string& n : names) {
        SCOPED_TRACE(n.substr(0, 8));
        std::string stem = n.substr(0, n.size() - 4);
        EXPECT_EQ(ReadFile(Raw + "/" + n), "raw data of " + n);
        // A picture without its checksum is not kept.
        EXPECT_EQ(Exists(TiffOut + "/" + stem + ".TIF"), n != tooLong);
        EXPECT_EQ(Exists(DngOut + "/" + stem + ".DNG"), n != tooLong);
        if (n == tooLong) continue;
        EXPECT_EQ(ReadFile(TiffOut + "/" + stem + ".TIF"), "TIFF of " + n);
        EXPECT_EQ(ReadFile(DngOut + "/" + stem + ".DNG"), "DNG of " + n);
        EXPECT_TRUE(Verifies(TiffOut, stem + ".TIF.md5"));
        EXPECT_TRUE(Verifies(DngOut, stem + ".DNG.md5"));
    }
    EXPECT_EQ(RunCommand("ls -A " + ShellQuote(TiffOut) + " | wc -l").Output, "6\n"); // no temporary file left
    ExpectRunEnded();
}

TEST_F(BatchRunTest, FullDiskFailsOnlyTheStepsItStops) {
    test::SmallDisk disk(64 * 1024 / test::SmallDisk::PageSize());
    if (!disk.Mounted()) GTEST_SKIP() << "cannot mount a small file system here";
    TiffOut = Options.TIFFDir = disk.Path();
    // Room for one page: a.cr2's TIFF, but not b.cr2's (a step whose checksum
    // cannot be written keeps nothing, so none are written here).
    WriteFile(TiffOut + "/filler", std::string(60 * 1024, 'f'));
    Options.md5Check = false;
    AddRaw("a.cr2");
    AddRaw("b.cr2");
    ASSERT_TRUE(Run->ProcBtnClick(Raw, {"a.cr2", "b.cr2"}));

    EXPECT_EQ(Run->Failures(), std::vector<std::string>({"b.cr2 to TIFF: no space left in the folder " + TiffOut}));
    EXPECT_EQ(ReadFile(TiffOut + "/a.TIF"), "TIFF of a.cr2");
    // The copy that the full disk cut short is gone, and so is the converter's file.
    EXPECT_FALSE(Exists(TiffOut + "/b.TIF"));
    EXPECT_FALSE(Exists(Raw + "/b.tiff"));
    EXPECT_EQ(RunCommand("ls -A " + ShellQuote(TiffOut) + " | wc -l").Output, "2\n");
    EXPECT_EQ(ReadFile(DngOut + "/a.DNG"), "DNG of a.cr2");
    EXPECT_EQ(ReadFile(DngOut + "/b.DNG"), "DNG of b.cr2");
    EXPECT_EQ(ReadFile(Raw + "/a.cr2"), "raw data of a.cr2");
    EXPECT_EQ(ReadFile(Raw + "/b.cr2"), "raw data of b.cr2");
    ExpectRunEnded();
}

// A converter that reports success after writing an empty file wrote no
// picture: the older one and its checksum come back under their names, and
// the run names the file and why.
TEST_F(BatchRunTest, AnEmptyOutputIsNoOutput) {
    struct Case {
        const char* Name;
        std::string Steering;
        bool TIFF;
        std::string Failure;
    } cases[] = {
        {"TIFF", App, true, "a.cr2 to TIFF: the converter wrote an empty a.tiff"},
        {"DNG", Conv, false, "a.cr2 to DNG: the converter wrote an empty a.DNG into " + DngOut},
    };
    AddRaw("a.cr2");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Clear(TiffOut);
        Clear(DngOut);
        WriteOlderOutputs("a");
        Options.TIFFCheck = c.TIFF;
        Options.DNGCheck = !c.TIFF;
        WriteFile(c.Steering + "/empty", "");
        Errors.clear();
        ASSERT_TRUE(Run->OneBtnClick(Raw, "a.cr2"));
        unlink((c.Steering + "/empty").c_str());

        EXPECT_EQ(Run->Failures(), std::vector<std::string>({c.Failure}));
        ASSERT_EQ(Errors.size(), 1u);
        EXPECT_NE(Errors[0].find(c.Failure), std::string::npos) << Errors[0];
        ExpectOlderOutputs("a");
        ExpectEveryChecksumPasses();
        EXPECT_FALSE(Exists(Raw + "/a.tiff"));
        ExpectRunEnded();
    }
}

// The new picture's checksum cannot be written (its disk is full, or a file
// took the name it is written under): the step fails and says why, the new
// picture goes, and the older picture and its checksum come back under their
// names.
TEST_F(BatchRunTest, AChecksumThatCannotBeWrittenFailsItsStepAndTheOlderPairComesBack) {
    struct Case {
        const char* Name;
        bool TIFF, FullDisk;
    } cases[] = {
        {"TIFF, its name taken", true, false},
        {"DNG, its name taken", false, false},
        {"TIFF, a full disk", true, true},
        {"DNG, a full disk", false, true},
    };
    AddRaw("a.cr2");
    const std::string tiffOut = TiffOut, dngOut = DngOut;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TiffOut = Options.TIFFDir = tiffOut;
        DngOut = Options.DNGDir = dngOut;
        std::string& folder = c.TIFF ? TiffOut : DngOut;
        std::unique_ptr<test::SmallDisk> disk;
        constexpr size_t kPages = 16;
        if (c.FullDisk) {
            disk = std::make_unique<test::SmallDisk>(kPages);
            if (!disk->Mounted()) continue; // no small file system here; the taken names stand for it
            folder = (c.TIFF ? Options.TIFFDir : Options.DNGDir) = disk->Path();
        }
        Clear(TiffOut);
        Clear(DngOut);
        WriteOlderOutputs("a");
        const std::string steering = c.TIFF ? App : Conv, picture = c.TIFF ? "a.TIF" : "a.DNG";
        const std::string sum = folder + "/" + picture + ".md5";
        // One page left: the new picture takes it.
        if (c.FullDisk) WriteFile(folder + "/filler", std::string((kPages - 3) * test::SmallDisk::PageSize(), 'f'));
        else WriteFile(steering + "/blocksum", StepTempPath(sum));
        Options.TIFFCheck = c.TIFF;
        Options.DNGCheck = !c.TIFF;
        ASSERT_TRUE(Run->OneBtnClick(Raw, "a.cr2"));
        unlink((steering + "/blocksum").c_str());

        const std::string why =
            c.FullDisk ? "Cannot write " + sum + ": No space left on device" : "Cannot create " + sum + ": File exists";
        EXPECT_EQ(Run->Failures(), std::vector<std::string>({"a.cr2 to " + std::string(c.TIFF ? "TIFF" : "DNG") + ": " +
                                                             why + "; the new " + picture + " is not kept"}));
        const std::string older = c.TIFF ? "a.TIF" : "a.dng";
        EXPECT_EQ(ReadFile(folder + "/" + older), c.TIFF ? "old tiff" : "old dng");
        EXPECT_EQ(ReadFile(sum), c.TIFF ? OldTiffSum : OldDngSum);
        std::set<std::string> names = {older, picture + ".md5"};
        if (c.FullDisk) names.insert("filler");
        EXPECT_EQ(Names(folder), names);
        ExpectEveryChecksumPasses();
        EXPECT_FALSE(Exists(Raw + "/a.tiff"));
        ExpectRunEnded();
    }
}

// The output folder is moved away and a new one made in its place while the
// converter runs, so the converter writes into the new one: the step fails and
// says so, what its programs wrote there goes, and the older picture and its
// checksum are back in the folder that was moved.
TEST_F(BatchRunTest, AFolderSwappedDuringTheStepIsNamedAndWhatTheStepWroteThereGoes) {
    AddRaw("a.cr2");
    for (bool tiff : {true, false}) {
        SCOPED_TRACE(tiff ? "TIFF" : "DNG");
        const std::string folder = tiff ? TiffOut : DngOut, moved = folder + " moved";
        RunCommand("rm -rf " + ShellQuote(moved));
        Clear(TiffOut);
        Clear(DngOut);
        WriteOlderOutputs("a");
        Options.TIFFCheck = tiff;
        Options.DNGCheck = !tiff;
        bool swapped = false;
        {
            test::TGate gate(tiff ? App : Conv);
            ASSERT_TRUE(gate.Ready());
            Run->Pump.ProcessMessages = [&] {
                if (swapped) return;
                swapped = rename(folder.c_str(), moved.c_str()) == 0 && mkdir(folder.c_str(), 0700) == 0;
                gate.Open();
            };
            ASSERT_TRUE(Run->OneBtnClick(Raw, "a.cr2"));
            Run->Pump.ProcessMessages = nullptr;
        }
        ASSERT_TRUE(swapped);

        EXPECT_EQ(Run->Failures(), std::vector<std::string>({"a.cr2 to " + std::string(tiff ? "TIFF" : "DNG") +
                                                             ": the folder " + folder +
                                                             " was moved or replaced while the converter ran; the "
                                                             "folder that was there is now " +
                                                             moved}));
        EXPECT_EQ(Names(folder), std::set<std::string>()) << "nothing of the step stays in the new folder";
        const std::string picture = tiff ? "a.TIF" : "a.dng", sum = tiff ? "a.TIF.md5" : "a.DNG.md5";
        EXPECT_EQ(Names(moved), std::set<std::string>({picture, sum}));
        EXPECT_EQ(ReadFile(moved + "/" + picture), tiff ? "old tiff" : "old dng");
        EXPECT_TRUE(Verifies(moved, sum));
        EXPECT_FALSE(Exists(Raw + "/a.tiff"));
        for (const std::string& n : Names(Work)) EXPECT_EQ(n.rfind("step.record", 0), std::string::npos) << n;
        ExpectRunEnded();
    }
}

// A pipe the TIFF converter tells once its file (or its first piece) is
// there, for the run's message loop to wake at: the test then acts while the
// converter waits at its "pause" gate.
class TWritten {
public:
    explicit TWritten(const std::string& Steering) : FPath(Steering + "/written") {
        ::mkfifo(FPath.c_str(), 0600);
        FFd = ::open(FPath.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    }
    ~TWritten() {
        ::unlink(FPath.c_str());
        ::close(FFd);
    }
    TWritten(const TWritten&) = delete;
    TWritten& operator=(const TWritten&) = delete;
    int Fd() const { return FFd; }
    // True once the converter told, taking its word.
    bool Told() {
        char c;
        return ::read(FFd, &c, 1) == 1;
    }

private:
    std::string FPath;
    int FFd = -1;
};

// The user's files in a folder put in place of the RAW folder, with their
// times set back: what a swap must leave exactly as it is.
struct TUsersFiles {
    std::map<std::string, std::string> Bytes;
    long long Ns = 1'500'000'000LL * 1'000'000'000LL;
    void Put(const std::string& Folder) const {
        for (const auto& [name, text] : Bytes) {
            WriteFile(Folder + "/" + name, text);
            test::SetModifiedNs(Folder + "/" + name, Ns);
        }
    }
    void ExpectIn(const std::string& Folder) const {
        for (const auto& [name, text] : Bytes) {
            EXPECT_EQ(ReadFile(Folder + "/" + name), text) << name;
            EXPECT_EQ(test::ModifiedNs(Folder + "/" + name), Ns) << name;
        }
    }
};

// The RAW folder is moved away and one of the user's made at its name, with a
// RAW file and a TIFF of theirs at the step's names, while the TIFF converter
// runs: once its file is whole, or between the two pieces it writes. The step
// follows the folder it began in: the output is the converter's own bytes
// with a checksum that sums them, the converter's file goes from the moved
// folder, and the user's files stay as they are; so with DNG on or off.
TEST_F(BatchRunTest, ARAWFolderSwappedWhileTheConverterRunsIsFollowedAndTheUsersFilesStay) {
    struct Case {
        const char* Name;
        bool TwoPieces, DNG;
    } cases[] = {
        {"whole file", false, false},
        {"between two pieces", true, false},
        {"whole file, DNG on", false, true},
        {"between two pieces, DNG on", true, true},
    };
    const std::string moved = Raw + " moved";
    const TUsersFiles users{{{"a.cr2", "the user's own raw"}, {"a.tiff", "the user's own 34-byte TIFF file.."}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_NO_FATAL_FAILURE(StartOverWithOlderOutputs(moved));
        Options.TIFFCheck = true;
        Options.DNGCheck = c.DNG;
        if (c.TwoPieces) WriteFile(App + "/twopiece", "");
        bool swapped = false;
        {
            TWritten written(App);
            test::TGate pause(App, "pause");
            ASSERT_TRUE(pause.Ready());
            Run->Pump.Descriptors = [&] { return std::vector<int>{written.Fd()}; };
            Run->Pump.ProcessMessages = [&] {
                if (swapped || !written.Told()) return;
                swapped = rename(Raw.c_str(), moved.c_str()) == 0 && mkdir(Raw.c_str(), 0700) == 0;
                users.Put(Raw);
                pause.Open();
            };
            ASSERT_TRUE(Run->OneBtnClick(Raw, "a.cr2"));
            Run->Pump = {};
        }
        unlink((App + "/twopiece").c_str());
        ASSERT_TRUE(swapped);

        EXPECT_EQ(Run->Failures(), std::vector<std::string>());
        users.ExpectIn(Raw);
        EXPECT_EQ(Names(Raw), std::set<std::string>({"a.cr2", "a.tiff"}));
        EXPECT_EQ(Names(moved), std::set<std::string>({"a.cr2"})) << "the converter's file went from where it was";
        EXPECT_EQ(ReadFile(moved + "/a.cr2"), "raw data of a.cr2");
        EXPECT_EQ(ReadFile(TiffOut + "/a.TIF"),
                  c.TwoPieces ? "TIFF of a.cr2, first piece, second piece" : "TIFF of a.cr2");
        EXPECT_EQ(Names(TiffOut), std::set<std::string>({"a.TIF", "a.TIF.md5"}));
        if (c.DNG) EXPECT_EQ(ReadFile(DngOut + "/a.DNG"), "DNG of a.cr2");
        ExpectEveryChecksumPasses();
        ExpectRunEnded();
    }
}

// The TIFF converter's file is another name of the RAW file, or a symbolic
// link to a file of the user's: it is neither copied nor removed, the step
// fails and says why, and the older pair comes back.
TEST_F(BatchRunTest, AConvertersFileThatIsALinkIsLeftAndItsStepFails) {
    struct Case {
        const char* Steering;
        std::string Failure;
    } cases[] = {
        {"linkraw", "a.cr2 to TIFF: the converter's a.tiff is another name of the RAW file a.cr2; it is left as it is"},
        {"symlink", "a.cr2 to TIFF: the converter's a.tiff is a symbolic link, not a file of its own; it is left as "
                    "it is"},
    };
    const std::string users = Root / "users own.txt";
    Options.DNGCheck = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Steering);
        Clear(Raw);
        const std::string raw = AddRaw("a.cr2");
        WriteFile(users, "the user's own");
        Clear(TiffOut);
        Clear(DngOut);
        WriteOlderOutputs("a");
        WriteFile(App + "/" + c.Steering, users);
        ASSERT_TRUE(Run->OneBtnClick(Raw, "a.cr2"));
        unlink((App + "/" + c.Steering).c_str());

        EXPECT_EQ(Run->Failures(), std::vector<std::string>({c.Failure}));
        EXPECT_EQ(ReadFile(raw), "raw data of a.cr2");
        EXPECT_EQ(ReadFile(users), "the user's own");
        struct stat a {
        }, t{};
        ASSERT_EQ(lstat((Raw + "/a.tiff").c_str(), &t), 0) << "the link stays";
        ASSERT_EQ(stat(raw.c_str(), &a), 0);
        if (std::string(c.Steering) == "linkraw") {
            EXPECT_EQ(t.st_ino, a.st_ino);
            EXPECT_EQ(a.st_nlink, 2u);
        } else {
            EXPECT_TRUE(S_ISLNK(t.st_mode));
        }
        ExpectOlderOutputs("a");
        ExpectEveryChecksumPasses();
        ExpectRunEnded();
    }
}

TEST_F(BatchRunTest, RelativeFoldersReachTheConvertersAsPaths) {
    AddRaw("-v.cr2");
    // The file list's folder is the current one.
    ASSERT_EQ(chdir(Raw.c_str()), 0);
    std::string here = GetCurrentDir();
    ASSERT_TRUE(Run->OneBtnClick("", "-v.cr2"));
    ASSERT_EQ(DcrawCalls().size(), 1u);
    ASSERT_EQ(DNGCalls().size(), 1u);
    EXPECT_EQ(DcrawCalls()[0].back(), "./-v.cr2");
    EXPECT_EQ(DNGCalls()[0].back(), here + "/-v.cr2");
    EXPECT_TRUE(Verifies(TiffOut, "-v.TIF.md5"));
    EXPECT_TRUE(Verifies(DngOut, "-v.DNG.md5"));

    // Relative output folders too.
    ASSERT_EQ(chdir(Root.Path().c_str()), 0);
    here = GetCurrentDir();
    Options.TIFFDir = "tiff out";
    Options.DNGDir = "dng out";
    Clear(TiffOut);
    Clear(DngOut);
    ASSERT_TRUE(Run->ProcBtnClick("raw files", {"-v.cr2"}));
    EXPECT_EQ(Run->Failures(), std::vector<std::string>());
    std::vector<std::string> dng = DNGCalls().back();
    ASSERT_GE(dng.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(dng.end() - 3, dng.end()),
              std::vector<std::string>({"-d", here + "/dng out", here + "/raw files/-v.cr2"}));
    EXPECT_TRUE(Verifies(TiffOut, "-v.TIF.md5"));
    EXPECT_TRUE(Verifies(DngOut, "-v.DNG.md5"));
    ExpectRunEnded();
}

TEST_F(BatchRunTest, AFolderThatCannotTakeFilesIsNamedBeforeTheConverterRuns) {
    AddRaw("a.cr2");
    test::SmallDisk disk(16);
    const bool readOnly = disk.Mounted() && (WriteOlderOutputs("a"), true);
    if (readOnly) {
        // An older output in a folder that turned read-only stays as it is.
        WriteFile(disk / "a.DNG", "old dng");
        ASSERT_TRUE(disk.MakeReadOnly());
        Options.DNGDir = disk.Path();
    }
    Options.TIFFDir = Root / "gone";
    ASSERT_TRUE(Run->OneBtnClick(Raw, "a.cr2"));
    std::vector<std::string> failures = {"a.cr2 to TIFF: the folder " + Root / "gone" + " does not exist"};
    if (readOnly) failures.push_back("a.cr2 to DNG: the folder " + disk.Path() + " is read-only");
    EXPECT_EQ(Run->Failures(), failures);
    EXPECT_EQ(DcrawCalls().size(), 0u);
    if (readOnly) {
        EXPECT_EQ(DNGCalls().size(), 0u);
        EXPECT_EQ(ReadFile(disk / "a.DNG"), "old dng");
    }
    EXPECT_FALSE(Exists(Raw + "/a.tiff"));
    ExpectRunEnded();
}

// The program's part in the next test: converts a.cr2 of the folders under the
// root the environment names, as the fixture sets them up.
TEST(BatchRunChild, ConvertsTheFileOfTheEnvironment) {
    const char* root = std::getenv("TESS_BATCH_CHILD_ROOT");
    if (!root) GTEST_SKIP() << "started by AProgramKilledInMidStepLeavesWhatTheNextRunPutsRight only";
    const std::string r = root;
    TConversionOptions o;
    o.DNGConverterPath = r + "/conv dir/DNG Converter";
    o.Reset(true);
    o.TIFFDir = r + "/tiff out";
    o.DNGDir = r + "/dng out";
    o.md5Check = true;
    o.detailsCheck = false;
    auto runner = NewPosixProcessRunner();
    TBatchRun run(o, TConversionPaths{r + "/app dir/", r + "/work"}, *runner, {});
    run.OneBtnClick(r + "/raw files", "a.cr2");
}

TEST_F(BatchRunTest, AProgramKilledInMidStepLeavesWhatTheNextRunPutsRight) {
    struct Case {
        const char* Name;
        std::string SteeringFolder; // the converter killed with the program
        std::string Half;           // what it was writing
    } cases[] = {
        {"TIFF converter", App, Raw + "/a.tiff"},
        {"DNG converter", Conv, DngOut + "/a.DNG"},
    };
    AddRaw("a.cr2");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Clear(TiffOut);
        Clear(DngOut);
        WriteOlderOutputs("a");
        KillInMidStep(c.SteeringFolder, c.Half);
        // The half-written file is still there, the older output waits aside.
        ASSERT_TRUE(Exists(c.Half));
        ASSERT_TRUE(Exists(Work + "/" + kStepRecordName));

        // The next run (or start) removes exactly what the step made, and
        // says that the file was not converted and what came back.
        EXPECT_EQ(TStepRecord::Recover(Work), KilledStepNotice(c.SteeringFolder == App ? "TIFF" : "DNG"));
        EXPECT_FALSE(Exists(c.Half));
        // The TIFF step before the killed DNG step ended well and stays.
        ExpectOlderOutputs("a", c.SteeringFolder == App);
        EXPECT_EQ(ReadFile(Raw + "/a.cr2"), "raw data of a.cr2");
    }
    // And a run converts the file, which nothing blocks.
    ASSERT_TRUE(Run->OneBtnClick(Raw, "a.cr2"));
    EXPECT_EQ(Run->Failures(), std::vector<std::string>());
    EXPECT_TRUE(Verifies(TiffOut, "a.TIF.md5"));
    EXPECT_TRUE(Verifies(DngOut, "a.DNG.md5"));
}

// Killed with its converter; once the converter is gone the user converts by
// hand and writes files of their own at the step's names, with times set back
// into the step's seconds (touch -d, cp -p, tar): over the converter's half
// file, or where it had not written yet. The next start, or the next run of
// another file, keeps every one of them; the older picture and its checksum
// wait aside together, never beside a file they do not sum; the user is told,
// once, that a.cr2 was not converted and what waits where.
TEST_F(BatchRunTest, AKilledStepKeepsTheUsersFilesAndItsOlderOutputsWaitInPairs) {
    struct Case {
        const char* Name;
        std::string SteeringFolder, Half; // Half: the converter's file, written half when it was killed; or none
        std::vector<std::string> Users;   // the user's files
        std::string Summed;               // the one the user's checksum file (its name and ".md5") sums, if any
        std::string Kind;
    } cases[] = {
        {"TIFF, half written, every name",
         App,
         Raw + "/a.tiff",
         {Raw + "/a.tiff", TiffOut + "/a.TIF"},
         TiffOut + "/a.TIF",
         "TIFF"},
        {"TIFF, nothing written, the pictures", App, "", {Raw + "/a.tiff", TiffOut + "/a.TIF"}, "", "TIFF"},
        {"DNG, half written, every name",
         Conv,
         DngOut + "/a.DNG",
         {DngOut + "/a.DNG", DngOut + "/a.dng"},
         DngOut + "/a.DNG",
         "DNG"},
        {"DNG, nothing written, the picture", Conv, "", {DngOut + "/a.DNG"}, "", "DNG"},
    };
    AddRaw("a.cr2");
    AddRaw("b.cr2");
    int n = 0;
    for (const Case& c : cases) {
        const bool atStart = n++ % 2 == 0;
        SCOPED_TRACE(std::string(c.Name) + (atStart ? ", the next start" : ", the next run"));
        Clear(TiffOut);
        Clear(DngOut);
        WriteOlderOutputs("a");
        if (c.Half.empty()) KillBeforeTheConverterWrites(c.SteeringFolder);
        else KillInMidStep(c.SteeringFolder, c.Half);
        // The user's files come three seconds after the step's last refresh.
        const std::string record = test::AgedRecord(ReadFile(Work + "/" + kStepRecordName), 3'000'000'000LL);
        WriteFile(Work + "/" + kStepRecordName, record);
        const long long inStep = (test::RecordNumber(record, "started") + test::RecordNumber(record, "refreshed")) / 2;
        std::vector<std::string> users = c.Users;
        for (const std::string& p : users) WriteFile(p, "the user's " + ExtractFileName(p));
        if (!c.Summed.empty()) {
            WriteWithChecksum(ExtractFileDir(c.Summed), ExtractFileName(c.Summed), ReadFile(c.Summed),
                              ExtractFileName(c.Summed) + ".md5");
            users.push_back(c.Summed + ".md5");
        }
        std::map<std::string, std::string> texts;
        for (const std::string& p : users) {
            texts[p] = ReadFile(p);
            ASSERT_TRUE(test::SetModifiedNs(p, inStep));
        }
        std::string told;
        if (atStart) {
            told = TStepRecord::Recover(Work);
        } else {
            Messages.clear();
            ASSERT_TRUE(Run->OneBtnClick(Raw, "b.cr2"));
            EXPECT_EQ(Run->Failures(), std::vector<std::string>());
            ASSERT_EQ(Messages.size(), 1u);
            told = Messages[0];
        }
        EXPECT_NE(told.find("a.cr2 was not converted to " + c.Kind), std::string::npos) << told;
        for (const std::string& p : users) {
            EXPECT_EQ(ReadFile(p), texts[p]) << p;
            EXPECT_NE(told.find(p + " was not made by the step"), std::string::npos) << told;
        }
        const std::vector<std::pair<std::string, std::string>> waiting =
            c.Kind == "TIFF" ? std::vector<std::pair<std::string, std::string>>{{TiffOut + "/a.TIF", "old tiff"},
                                                                                {TiffOut + "/a.TIF.md5", OldTiffSum}}
                             : std::vector<std::pair<std::string, std::string>>{{DngOut + "/a.dng", "old dng"},
                                                                                {DngOut + "/a.DNG.md5", OldDngSum}};
        for (const auto& [older, text] : waiting) {
            const std::string aside = older + ".tessarine-older";
            EXPECT_EQ(ReadFile(aside), text) << aside;
            EXPECT_NE(told.find("The older " + ExtractFileName(older) + " waits aside as " + aside), std::string::npos)
                << told;
        }
        ExpectEveryChecksumPasses();
        EXPECT_FALSE(Exists(Work + "/" + kStepRecordName));
        EXPECT_EQ(TStepRecord::Recover(Work), "") << "told once";
        EXPECT_EQ(ReadFile(Raw + "/a.cr2"), "raw data of a.cr2");
        for (const std::string& p : users) unlink(p.c_str());
    }
}

// The older picture set aside is no longer the file the step moved (the
// user's file took its aside name, or the folder is another one now, a
// restored copy): nothing of the pair is put back, and the start says so.
TEST_F(BatchRunTest, AnOlderOutputThatIsNoLongerTheOneSetAsideComesBackWithNothing) {
    struct Case {
        const char* Name;
        std::string SteeringFolder, Half, Folder, Picture, Sum;
        bool Swap; // the folder swapped for a copy, else the aside picture replaced
    } cases[] = {
        {"TIFF, the aside replaced", App, Raw + "/a.tiff", TiffOut, "a.TIF", "a.TIF.md5", false},
        {"TIFF, the folder swapped", App, Raw + "/a.tiff", TiffOut, "a.TIF", "a.TIF.md5", true},
        {"DNG, the aside replaced", Conv, DngOut + "/a.DNG", DngOut, "a.dng", "a.DNG.md5", false},
        {"DNG, the folder swapped", Conv, DngOut + "/a.DNG", DngOut, "a.dng", "a.DNG.md5", true},
    };
    AddRaw("a.cr2");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        RunCommand("rm -rf " + ShellQuote(c.Folder + " before"));
        Clear(TiffOut);
        Clear(DngOut);
        WriteOlderOutputs("a");
        KillInMidStep(c.SteeringFolder, c.Half);
        const std::string aside = c.Folder + "/" + c.Picture + ".tessarine-older";
        if (c.Swap) {
            ASSERT_EQ(RunCommand("cp -a " + ShellQuote(c.Folder) + " " + ShellQuote(c.Folder + " copy")).ExitCode, 0);
            ASSERT_EQ(rename(c.Folder.c_str(), (c.Folder + " before").c_str()), 0);
            ASSERT_EQ(rename((c.Folder + " copy").c_str(), c.Folder.c_str()), 0);
        } else {
            unlink(aside.c_str());
            WriteFile(aside, "the user's file");
        }
        // All but what the converter was writing stays, and nothing comes back.
        std::set<std::string> names = Names(c.Folder);
        if (!c.Swap) names.erase(ExtractFileName(c.Half));
        std::string told = TStepRecord::Recover(Work);
        EXPECT_NE(told.find("a.cr2 was not converted"), std::string::npos) << told;
        EXPECT_NE(told.find("The older " + c.Picture + " was not put back"), std::string::npos) << told;
        EXPECT_FALSE(Exists(c.Folder + "/" + c.Picture));
        EXPECT_FALSE(Exists(c.Folder + "/" + c.Sum)) << "a checksum beside no picture";
        EXPECT_EQ(Names(c.Folder), names);
        EXPECT_EQ(ReadFile(aside), c.Swap ? (c.Picture == "a.TIF" ? "old tiff" : "old dng") : "the user's file");
        ExpectEveryChecksumPasses();
        EXPECT_FALSE(Exists(Work + "/" + kStepRecordName));
    }
}

// A killed step's record brought back (a restore, a synced folder) after a
// later run converted the file again, a moment after the step's last refresh
// or later: today's outputs stay.
TEST_F(BatchRunTest, ARecordBroughtBackAfterLaterRunsKeepsTodaysOutputs) {
    struct Case {
        const char* Name;
        std::string SteeringFolder, Half;
        long long After; // when today's outputs were written, after the record's last refresh
    } cases[] = {
        {"TIFF converter, within 1 s", App, Raw + "/a.tiff", 500'000'000LL},
        {"TIFF converter, after 3 s", App, Raw + "/a.tiff", 3'000'000'000LL},
        {"DNG converter, within 1 s", Conv, DngOut + "/a.DNG", 500'000'000LL},
        {"DNG converter, after 3 s", Conv, DngOut + "/a.DNG", 3'000'000'000LL},
    };
    AddRaw("a.cr2");
    const std::vector<std::string> today = {TiffOut + "/a.TIF", TiffOut + "/a.TIF.md5", DngOut + "/a.DNG",
                                            DngOut + "/a.DNG.md5"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Clear(TiffOut);
        Clear(DngOut);
        WriteOlderOutputs("a");
        KillInMidStep(c.SteeringFolder, c.Half);
        const std::string record = ReadFile(Work + "/" + kStepRecordName);
        // The next start, then a run.
        EXPECT_EQ(TStepRecord::Recover(Work), KilledStepNotice(c.SteeringFolder == App ? "TIFF" : "DNG"));
        ASSERT_TRUE(Run->OneBtnClick(Raw, "a.cr2"));
        EXPECT_EQ(Run->Failures(), std::vector<std::string>());
        std::vector<std::string> texts;
        for (const std::string& p : today) {
            texts.push_back(ReadFile(p));
            ASSERT_TRUE(test::SetModifiedNs(p, test::RecordNumber(record, "refreshed") + c.After));
        }
        WriteFile(Work + "/" + kStepRecordName, record);
        TStepRecord::Recover(Work);
        for (size_t i = 0; i < today.size(); ++i) EXPECT_EQ(ReadFile(today[i]), texts[i]) << today[i];
        EXPECT_TRUE(Verifies(TiffOut, "a.TIF.md5"));
        EXPECT_TRUE(Verifies(DngOut, "a.DNG.md5"));
        EXPECT_FALSE(Exists(Work + "/" + kStepRecordName));
    }
}

// The record of a step that ended well, brought back over the record of a
// later step that was killed, lets go of no older output but its own: the
// later step's older output (the first step's new one) stays.
TEST_F(BatchRunTest, ADoneRecordOverALaterKilledStepsRecordKeepsTheOlderOutput) {
    AddRaw("a.cr2");
    WriteOlderOutputs("a");
    const std::string first = TiffOut + "/a.TIF", aside = first + ".tessarine-older";
    const std::string olderIdentity = test::IdentityFields(first);
    const long long started = test::NowNs();
    Options.DNGCheck = false;
    ASSERT_TRUE(Run->OneBtnClick(Raw, "a.cr2"));
    ASSERT_EQ(ReadFile(first), "TIFF of a.cr2");
    // What the first step's record said once its output was whole.
    const std::string done =
        test::Fields({test::kRecordV3, "done", "raw", Raw + "/a.cr2", "tiff", TiffOut, "started",
                      std::to_string(started), "refreshed", std::to_string(test::NowNs()), "made", first}) +
        test::IdentityFields(first) + test::Fields({"aside", first, aside}) + olderIdentity + test::Fields({"end"});
    KillInMidStep(App, Raw + "/a.tiff");
    ASSERT_EQ(ReadFile(aside), "TIFF of a.cr2");
    WriteFile(Work + "/" + kStepRecordName, done);
    std::string told = TStepRecord::Recover(Work);
    EXPECT_EQ(ReadFile(aside), "TIFF of a.cr2") << "the last good output";
    EXPECT_NE(told.find("named nothing that is still there"), std::string::npos) << told;
    EXPECT_FALSE(Exists(Work + "/" + kStepRecordName));
}

// A killed step's folder replaced by a symbolic link: the record is set aside
// and nothing the link reaches, nor anything of the step, is touched.
TEST_F(BatchRunTest, ARecordWhoseFolderIsNowASymbolicLinkTouchesNothing) {
    AddRaw("a.cr2");
    WriteOlderOutputs("a");
    KillInMidStep(App, Raw + "/a.tiff");
    const std::string real = Root / "tiff real", elsewhere = Root / "elsewhere";
    ASSERT_EQ(rename(TiffOut.c_str(), real.c_str()), 0);
    ASSERT_EQ(mkdir(elsewhere.c_str(), 0700), 0);
    for (const char* n : {"a.TIF", "a.TIF.md5", "a.TIF.tessarine-older", "a.TIF.tessarine-new"})
        WriteFile(elsewhere + "/" + n, std::string("elsewhere's ") + n);
    ASSERT_EQ(symlink(elsewhere.c_str(), TiffOut.c_str()), 0);
    const std::set<std::string> before = Names(real);
    std::string told = TStepRecord::Recover(Work);
    EXPECT_NE(told.find("symbolic link"), std::string::npos) << told;
    EXPECT_NE(told.find("Nothing it names was removed or moved"), std::string::npos) << told;
    for (const char* n : {"a.TIF", "a.TIF.md5", "a.TIF.tessarine-older", "a.TIF.tessarine-new"})
        EXPECT_EQ(ReadFile(elsewhere + "/" + n), std::string("elsewhere's ") + n);
    EXPECT_EQ(Names(real), before);
    EXPECT_EQ(ReadFile(real + "/a.TIF.tessarine-older"), "old tiff");
    EXPECT_TRUE(Exists(Raw + "/a.tiff"));
    EXPECT_EQ(ReadFile(Raw + "/a.cr2"), "raw data of a.cr2");
}

// A file of the user's renamed over the step record while the step runs is
// never written over nor removed; the step goes on and says so.
TEST_F(BatchRunTest, AFileRenamedOverTheRecordWhileTheStepRunsIsLeftAlone) {
    AddRaw("a.cr2");
    WriteOlderOutputs("a");
    Options.DNGCheck = false;
    const std::string record = Work + "/" + kStepRecordName;
    bool renamed = false;
    Run->Pump.ProcessMessages = [&] {
        if (renamed || !Exists(record)) return;
        WriteFile(Work + "/mine", "the user's file");
        renamed = rename((Work + "/mine").c_str(), record.c_str()) == 0;
    };
    ASSERT_TRUE(Run->OneBtnClick(Raw, "a.cr2"));
    ASSERT_TRUE(renamed);
    EXPECT_EQ(Run->Failures(), std::vector<std::string>());
    EXPECT_EQ(ReadFile(record), "the user's file");
    EXPECT_EQ(ReadFile(TiffOut + "/a.TIF"), "TIFF of a.cr2");
    EXPECT_TRUE(Verifies(TiffOut, "a.TIF.md5"));
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_NE(Messages[0].find("took the place of its record"), std::string::npos) << Messages[0];
    // The next run finds it where a record belongs: it is kept under a name of its own, whole.
    Run->Pump.ProcessMessages = nullptr;
    ASSERT_TRUE(Run->OneBtnClick(Raw, "a.cr2"));
    EXPECT_FALSE(Exists(record));
    std::vector<std::string> kept;
    for (const std::string& n : Names(Work))
        if (n.rfind("step.record.rejected-", 0) == 0) kept.push_back(n);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(ReadFile(Work + "/" + kept[0]), "the user's file");
}

// Killed once the TIFF converter's file is whole and it still runs, with the
// RAW folder as it was or swapped for one of the user's just before: the next
// start removes the converter's file only from the folder the step began in,
// never a file of the user's at its name in the folder put in its place, and
// the older pair comes back.
TEST_F(BatchRunTest, AKillOnceTheConvertersFileIsThereKeepsTheUsersFilesInASwappedFolder) {
    const std::string moved = Raw + " moved";
    const TUsersFiles users{{{"a.cr2", "the user's own raw"}, {"a.tiff", "the user's own TIFF"}}};
    for (bool swap : {false, true}) {
        SCOPED_TRACE(swap ? "swapped" : "in place");
        ASSERT_NO_FATAL_FAILURE(StartOverWithOlderOutputs(moved));
        unlink((App + "/pid").c_str());
        {
            TWritten written(App);
            test::TGate pause(App, "pause");
            KillProgramWhen([&] {
                if (!written.Told()) return false;
                if (swap) {
                    EXPECT_EQ(rename(Raw.c_str(), moved.c_str()), 0);
                    EXPECT_EQ(mkdir(Raw.c_str(), 0700), 0);
                    users.Put(Raw);
                }
                return true;
            });
            const int converter = std::atoi(ReadFile(App + "/pid").c_str());
            EXPECT_TRUE(test::WaitUntil([&] { return test::Ended(converter); }));
        }
        const std::string told = TStepRecord::Recover(Work);
        EXPECT_NE(told.find("did not finish"), std::string::npos) << told;
        if (swap) {
            users.ExpectIn(Raw);
            EXPECT_EQ(Names(Raw), std::set<std::string>({"a.cr2", "a.tiff"}));
            EXPECT_EQ(ReadFile(moved + "/a.cr2"), "raw data of a.cr2");
        } else {
            EXPECT_EQ(told, KilledStepNotice("TIFF"));
            EXPECT_EQ(Names(Raw), std::set<std::string>({"a.cr2"}));
        }
        ExpectOlderOutputs("a");
        ExpectEveryChecksumPasses();
    }
}

// Killed while the script copies the converter's TIFF into the TIFF folder:
// no part of the copy ever shows under the output's name.
TEST_F(BatchRunTest, AKillDuringTheCopyNeverLeavesAPartUnderTheOutputsName) {
    AddRaw("a.cr2");
    WriteOlderOutputs("a");
    const std::string copy = StepTempPath(TiffOut + "/a.TIF");
    WriteFile(App + "/slowcopy", "");
    const char* path = std::getenv("PATH");
    bool partShown = false;
    {
        test::ScopedEnvironment slow("PATH", test::PathWithSlowCopy(Root / "bin", App) + ":" + (path ? path : ""));
        KillProgramWhen([&] {
            partShown = partShown || (Exists(TiffOut + "/a.TIF") && ReadFile(TiffOut + "/a.TIF") != "old tiff");
            return Exists(copy) && ReadFile(copy) == "first half of TIFF of a.cr2";
        });
    }
    unlink((App + "/slowcopy").c_str());
    const int writer = std::atoi(ReadFile(App + "/writer").c_str());
    EXPECT_TRUE(test::WaitUntil([&] { return test::Ended(writer); }));
    EXPECT_FALSE(partShown);
    EXPECT_FALSE(Exists(TiffOut + "/a.TIF")) << "the older output waits aside";
    EXPECT_TRUE(Exists(Raw + "/a.tiff"));
    // Put right, and said so: the file was not converted.
    EXPECT_EQ(TStepRecord::Recover(Work), KilledStepNotice("TIFF"));
    EXPECT_FALSE(Exists(Raw + "/a.tiff")) << "the converter's file went with the step";
    ExpectOlderOutputs("a");
    ExpectEveryChecksumPasses();
}

// The program's part in the next test: begins the TIFF step of raw/a.cr2 into
// out (older outputs there) and dies in it with half of its copy written.
TEST(StepRecordChild, BeginsAndDies) {
    const char* root = std::getenv("TESS_STEP_CHILD_ROOT");
    if (!root) GTEST_SKIP() << "started by ARecordOfAKilledStepTouchesNothingOlderThanTheStep only";
    const std::string r = root;
    TStepRecord record(r + "/work");
    ASSERT_EQ(record.Begin({r + "/raw/a.cr2", r + "/out", {}}), "");
    WriteFile(StepTempPath(r + "/out/a.TIF"), "half made by the step");
    _exit(0);
}

TEST(StepRecord, ARecordOfAKilledStepTouchesNothingOlderThanTheStep) {
    test::TempDir root;
    for (const char* d : {"work", "out", "raw"}) ASSERT_EQ(mkdir((root / d).c_str(), 0700), 0);
    WriteFile(root / "raw/a.cr2", "raw data");
    WriteFile(root / "out/a.TIF", "older a");
    WriteFile(root / "out/a.TIF.md5", "older checksum");
    auto program = test::StartThisTest("StepRecordChild.BeginsAndDies", "TESS_STEP_CHILD_ROOT", root.Path());
    ASSERT_TRUE(program);
    program->Wait();
    ASSERT_TRUE(Exists(root / "work/step.record"));
    ASSERT_EQ(ReadFile(root / "out/a.TIF.tessarine-older"), "older a");
    // Once the step's programs were gone, the user put files of their own,
    // dated from before the step, where the step's and the older output's
    // names are: an a.tiff beside the RAW file, and a checksum.
    test::EndTheStepsWritesWith(root / "work/step.record", StepTempPath(root / "out/a.TIF"));
    for (const std::string& p : {root / "raw/a.tiff", root / "out/a.TIF.md5"}) {
        WriteFile(p, "the user's");
        ASSERT_TRUE(test::SetModifiedNs(p, test::NowNs() - 3600'000'000'000LL));
    }

    // A program that holds the working folder is never undone under it.
    {
        int held = open((root / "work").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_EQ(flock(held, LOCK_EX), 0);
        EXPECT_EQ(TStepRecord::Recover(root / "work"), "");
        EXPECT_EQ(ReadFile(StepTempPath(root / "out/a.TIF")), "half made by the step");
        close(held);
    }

    std::string told = TStepRecord::Recover(root / "work");
    EXPECT_FALSE(Exists(StepTempPath(root / "out/a.TIF")));
    EXPECT_EQ(ReadFile(root / "raw/a.tiff"), "the user's");
    EXPECT_EQ(ReadFile(root / "raw/a.cr2"), "raw data");
    EXPECT_EQ(ReadFile(root / "out/a.TIF.md5"), "the user's");
    // The older checksum waits under its own name rather than replace the
    // user's, and its picture with it, rather than stand beside a checksum
    // that is not its own.
    EXPECT_FALSE(Exists(root / "out/a.TIF"));
    EXPECT_EQ(ReadFile(root / "out/a.TIF.tessarine-older"), "older a");
    EXPECT_EQ(ReadFile(root / "out/a.TIF.md5.tessarine-older"), "older checksum");
    EXPECT_FALSE(Exists(root / "work/step.record"));
    for (const std::string& p : {root / "raw/a.tiff", root / "out/a.TIF.md5", root / "out/a.TIF.tessarine-older",
                                 root / "out/a.TIF.md5.tessarine-older", root / "raw/a.cr2"})
        EXPECT_NE(told.find(p), std::string::npos) << told;
}

TEST(StepRecord, AStepThatCannotBeginLeavesEveryOlderOutputInItsPlace) {
    test::TempDir root;
    ASSERT_EQ(mkdir((root / "work").c_str(), 0700), 0);
    // Just written, as by a run a moment ago: as new as anything the step makes.
    WriteFile(root / "a.TIF", "older a");
    WriteFile(root / "a.TIF.md5", "older checksum");
    for (int n = 1; n < 1000; ++n)
        WriteFile(root / ("a.TIF.md5.tessarine-older" + (n == 1 ? std::string() : "-" + std::to_string(n))), "");
    TStepRecord record(root / "work");
    EXPECT_NE(record.Begin({root / "a.cr2", root.Path(), {}}), "");
    EXPECT_FALSE(record.Active());
    EXPECT_EQ(ReadFile(root / "a.TIF"), "older a");
    EXPECT_EQ(ReadFile(root / "a.TIF.md5"), "older checksum");
    EXPECT_FALSE(Exists(root / "a.TIF.tessarine-older"));
    EXPECT_FALSE(Exists(root / "work/step.record"));
}

} // namespace
} // namespace tess
