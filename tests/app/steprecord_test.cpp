#include "app/steprecord.h"

#include "tests/app/standins.h"
#include "tests/support/testsupport.h"

#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace tess {
namespace {

using test::ReadFile;
using test::WriteFile;

bool Exists(const std::string& Path) {
    struct stat st {};
    return lstat(Path.c_str(), &st) == 0;
}

// A record's fields, each ended by NUL.
std::string Fields(std::initializer_list<std::string> F) {
    std::string s;
    for (const std::string& f : F) {
        s += f;
        s += '\0';
    }
    return s;
}
const std::string kV1 = "tessarine step record 1";
const std::string kV2 = "tessarine step record 2";

// A RAW folder, output folders with today's outputs, and a home folder with
// the user's files; the working folder is empty. The current folder is the
// root, where a relative name in a record would land.
class StepRecordTest : public ::testing::Test {
protected:
    test::TempDir Root;
    std::string R = Root.Path();
    std::string Work = Root / "work";
    std::string OldCwd;
    // Everything but the working folder, as the test wrote it.
    const std::map<std::string, std::string> Files = {
        {"raw/IMG_1.CR2", "raw 1"},
        {"raw/img_1.cr2", "raw 1 in small letters"},
        {"raw/IMG_2.CR2", "raw 2"},
        {"raw/IMG_3.dng", "a RAW file that is a DNG"},
        {"raw/a.tiff", "a RAW file named like the TIFF converter's"},
        {"tiff/IMG_1.TIF", "today's TIFF"},
        {"tiff/IMG_1.TIF.md5", "today's TIFF checksum"},
        {"dng/IMG_1.DNG", "today's DNG"},
        {"dng/IMG_1.DNG.md5", "today's DNG checksum"},
        {"home/notes.txt", "the user's notes"},
        {"home/notes.txt.tessarine-older", "the user's file of that name"},
        {"home/.profile", "the user's profile"},
    };

    void SetUp() override {
        char* cwd = getcwd(nullptr, 0);
        OldCwd = cwd;
        free(cwd);
        ASSERT_EQ(chdir(R.c_str()), 0);
        Reset();
    }
    void TearDown() override { EXPECT_EQ(chdir(OldCwd.c_str()), 0); }

    // The files as the test wrote them, written just now, but for today's TIFF
    // output: a run an hour ago wrote it.
    void Reset() {
        std::filesystem::remove_all(R + "/work");
        for (const char* d : {"work", "raw", "tiff", "dng", "home"}) mkdir((Root / d).c_str(), 0700);
        for (const auto& [name, text] : Files) {
            unlink((Root / name).c_str());
            WriteFile(Root / name, text);
        }
        timespec hourAgo[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - 3600, 0}};
        for (const char* p : {"tiff/IMG_1.TIF", "tiff/IMG_1.TIF.md5"})
            ASSERT_EQ(utimensat(AT_FDCWD, (Root / p).c_str(), hourAgo, 0), 0);
    }
    // Every file under the root but the working folder, with its bytes.
    std::map<std::string, std::string> Snapshot() const {
        std::map<std::string, std::string> files;
        for (const auto& e : std::filesystem::recursive_directory_iterator(R)) {
            std::string rel = e.path().lexically_relative(R).string();
            if (rel.rfind("work", 0) == 0 || e.is_directory()) continue;
            files[rel] =
                e.is_symlink() ? "-> " + std::filesystem::read_symlink(e.path()).string() : ReadFile(e.path().string());
        }
        return files;
    }
    std::vector<std::string> Kept() const {
        std::vector<std::string> kept;
        for (const std::string& n : test::FolderNames(Work))
            if (n.rfind("step.record.rejected-", 0) == 0) kept.push_back(Work + "/" + n);
        return kept;
    }
    void Plant(const std::string& Bytes) const { WriteFile(Work + "/" + kStepRecordName, Bytes); }

    // Recovers from the record in place and expects it kept under a name of its
    // own, every other file as it was, and the user told where it is.
    void ExpectSetAside(const std::string& Bytes) {
        Plant(Bytes);
        std::string told = TStepRecord::Recover(Work);
        EXPECT_EQ(Snapshot(), Files);
        EXPECT_FALSE(Exists(Work + "/" + kStepRecordName));
        std::vector<std::string> kept = Kept();
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(ReadFile(kept[0]), Bytes);
        EXPECT_NE(told.find("It is kept as " + kept[0] + "."), std::string::npos) << told;
        EXPECT_NE(told.find("Nothing it names was removed or moved"), std::string::npos) << told;
    }
};

TEST_F(StepRecordTest, APlantedOrDamagedRecordTouchesNothingAndIsKeptUnderAName) {
    const std::string yesterday = std::to_string((std::time(nullptr) - 86400) * 1'000'000'000LL);
    const std::string raw = R + "/raw/IMG_1.CR2", tiff = R + "/tiff", dng = R + "/dng";
    // The step of IMG_1.CR2 to TIFF, as a record names it, and to DNG.
    auto tiffStep = [&](const std::string& State) { return Fields({kV2, State, "raw", raw, "tiff", tiff}); };
    auto dngStep = [&](const std::string& State) { return Fields({kV2, State, "raw", raw, "dng", dng}); };
    std::string junk(100000, 'x');
    std::vector<uint8_t> noise = test::PatternBytes(4096, 7);
    std::string manyEntries = tiffStep("running");
    for (int i = 0; i < 300; ++i) manyEntries += Fields({"made", tiff + "/IMG_1.TIF" + std::to_string(i)});
    struct Case {
        const char* Name;
        std::string Bytes;
    } cases[] = {
        // Records of the earlier kind, as they were read.
        {"running from time 0, making a RAW file", Fields({kV1, "running", "0", "made", raw})},
        {"a RAW file as an older output's place",
         Fields({kV1, "running", "0", "aside", R + "/home/free name", R + "/raw/IMG_2.CR2"})},
        {"done, with a text file as the place",
         Fields({kV1, "done", "0", "aside", tiff + "/IMG_1.TIF", R + "/home/notes.txt"})},
        {"made through ..", Fields({kV1, "running", "0", "made", tiff + "/../raw/IMG_1.CR2"})},
        {"made relative", Fields({kV1, "running", "0", "made", "raw/IMG_2.CR2"})},
        {"every case of a RAW file", Fields({kV1, "running", "0", "anycase", R + "/raw", "IMG_1.CR2"})},
        {"an honest record of a day earlier",
         Fields({kV1, "running", yesterday, "made", raw.substr(0, raw.size() - 4) + ".tiff", "made",
                 tiff + "/IMG_1.TIF", "made", tiff + "/IMG_1.TIF.md5"})},
        // Records that name their step, with a name that is not its own.
        {"the RAW file as made", tiffStep("running") + Fields({"made", raw})},
        {"another RAW file as made", tiffStep("running") + Fields({"made", R + "/raw/IMG_2.CR2"})},
        {"a home file as made", tiffStep("running") + Fields({"made", R + "/home/notes.txt"})},
        {"made through .. to the RAW file", tiffStep("running") + Fields({"made", tiff + "/../raw/IMG_1.CR2"})},
        {"made through ..", tiffStep("running") + Fields({"made", tiff + "/../tiff/IMG_1.TIF"})},
        {"made through .", tiffStep("running") + Fields({"made", tiff + "/./IMG_1.TIF"})},
        {"made with an empty part", tiffStep("running") + Fields({"made", tiff + "//IMG_1.TIF"})},
        {"made with a slash at the end", tiffStep("running") + Fields({"made", tiff + "/IMG_1.TIF/"})},
        {"made relative", tiffStep("running") + Fields({"made", "tiff/IMG_1.TIF"})},
        {"a relative RAW file",
         Fields({kV2, "running", "raw", "raw/IMG_1.CR2", "tiff", tiff, "made", tiff + "/IMG_1.TIF"})},
        {"the root as the RAW file", Fields({kV2, "running", "raw", "/", "tiff", tiff})},
        {"a relative output folder", Fields({kV2, "running", "raw", raw, "tiff", "tiff", "made", "tiff/IMG_1.TIF"})},
        {"an output folder with a slash at the end", Fields({kV2, "running", "raw", raw, "tiff", tiff + "/"})},
        {"no output folder", Fields({kV2, "running", "raw", raw, "made", tiff + "/IMG_1.TIF"})},
        {"no RAW file", Fields({kV2, "running", "tiff", tiff, "made", tiff + "/IMG_1.TIF"})},
        {"the RAW file as a place", tiffStep("running") + Fields({"aside", tiff + "/IMG_1.TIF", raw})},
        {"a RAW file as the place of a home file",
         tiffStep("running") + Fields({"aside", R + "/home/free name", R + "/raw/IMG_2.CR2"})},
        {"a place of another folder",
         tiffStep("running") + Fields({"aside", tiff + "/IMG_1.TIF", R + "/home/IMG_1.TIF.tessarine-older"})},
        {"a place no step gives: -1",
         tiffStep("running") + Fields({"aside", tiff + "/IMG_1.TIF", tiff + "/IMG_1.TIF.tessarine-older-1"})},
        {"a place no step gives: -02",
         tiffStep("running") + Fields({"aside", tiff + "/IMG_1.TIF", tiff + "/IMG_1.TIF.tessarine-older-02"})},
        {"a short place for a short name",
         tiffStep("running") + Fields({"aside", tiff + "/IMG_1.TIF", tiff + "/tessarine-older-1"})},
        {"done, with a home file as the place",
         tiffStep("done") + Fields({"aside", tiff + "/IMG_1.TIF", R + "/home/notes.txt"})},
        {"done, with a home file's own place",
         tiffStep("done") + Fields({"aside", R + "/home/notes.txt", R + "/home/notes.txt.tessarine-older"})},
        {"every case of the RAW file", dngStep("running") + Fields({"anycase", R + "/raw", "IMG_1.CR2"})},
        {"every case of a home file", dngStep("running") + Fields({"anycase", R + "/home", "notes.txt"})},
        {"the DNG of a RAW file that is a DNG, beside it",
         Fields({kV2, "running", "raw", R + "/raw/IMG_3.dng", "dng", R + "/raw", "anycase", R + "/raw", "IMG_3.DNG"})},
        {"the TIFF converter's file that is the RAW file",
         Fields({kV2, "running", "raw", R + "/raw/a.tiff", "tiff", tiff, "made", R + "/raw/a.tiff"})},
        // Damage of any kind.
        {"empty", ""},
        {"not ended", tiffStep("running") + "made"},
        {"cut short", tiffStep("running") + Fields({"made"})},
        {"cut short in a pair", tiffStep("running") + Fields({"aside", tiff + "/IMG_1.TIF"})},
        {"an unknown state", Fields({kV2, "paused", "raw", raw, "tiff", tiff})},
        {"an unknown entry", tiffStep("running") + Fields({"remove", R + "/home/notes.txt"})},
        {"the RAW file twice", tiffStep("running") + Fields({"raw", R + "/raw/IMG_2.CR2"})},
        {"a folder twice", tiffStep("running") + Fields({"tiff", R + "/home"})},
        {"made twice", tiffStep("running") + Fields({"made", tiff + "/IMG_1.TIF", "made", tiff + "/IMG_1.TIF"})},
        {"the same place twice",
         tiffStep("running") + Fields({"aside", tiff + "/IMG_1.TIF", tiff + "/IMG_1.TIF.tessarine-older", "aside",
                                       tiff + "/IMG_1.TIF.md5", tiff + "/IMG_1.TIF.tessarine-older"})},
        {"an empty name", tiffStep("running") + Fields({"made", ""})},
        {"more entries than a step makes", manyEntries},
        {"a long line", junk},
        {"larger than any record", tiffStep("running") + Fields({"made", std::string(3 << 20, 'x')})},
        {"NUL bytes only", std::string(70000, '\0')},
        {"a NUL inside a name", tiffStep("running") + Fields({"made", tiff + std::string("/IMG_1.TIF\0/x", 13)})},
        {"noise", std::string(noise.begin(), noise.end())},
        {"the magic alone", Fields({kV2})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Reset();
        ExpectSetAside(c.Bytes);
    }
}

// Restored from a backup, or brought by a synced configuration folder after a
// later run wrote today's output whole: the record is newer than the files it
// names, so they are not the step's.
TEST_F(StepRecordTest, AnHonestRecordNewerThanTheFilesItNamesLeavesThem) {
    const std::string raw = R + "/raw/IMG_1.CR2", tiff = R + "/tiff";
    Plant(Fields({kV2, "running", "raw", raw, "tiff", tiff, "made", R + "/raw/IMG_1.tiff", "made", tiff + "/IMG_1.TIF",
                  "made", tiff + "/IMG_1.TIF.md5"}));
    EXPECT_EQ(TStepRecord::Recover(Work), "");
    EXPECT_EQ(Snapshot(), Files);
    EXPECT_FALSE(Exists(Work + "/" + kStepRecordName));
    EXPECT_TRUE(Kept().empty());
}

// Killed after the new output was whole and the record said so, before the
// older output went.
TEST_F(StepRecordTest, AnHonestRecordOfAStepThatEndedWellDropsOnlyItsOwnOlderOutput) {
    const std::string raw = R + "/raw/IMG_1.CR2", tiff = R + "/tiff";
    const std::string record =
        Fields({kV2, "done", "raw", raw, "tiff", tiff, "made", R + "/raw/IMG_1.tiff", "made", tiff + "/IMG_1.TIF",
                "made", tiff + "/IMG_1.TIF.md5", "aside", tiff + "/IMG_1.TIF", tiff + "/IMG_1.TIF.tessarine-older"});
    WriteFile(tiff + "/IMG_1.TIF.tessarine-older", "yesterday's TIFF");
    Plant(record);
    EXPECT_EQ(TStepRecord::Recover(Work), "");
    EXPECT_EQ(Snapshot(), Files);
    EXPECT_TRUE(Kept().empty());

    // The new output is gone meanwhile: the older one is all there is, and comes back.
    unlink((tiff + "/IMG_1.TIF").c_str());
    WriteFile(tiff + "/IMG_1.TIF.tessarine-older", "yesterday's TIFF");
    Plant(record);
    EXPECT_EQ(TStepRecord::Recover(Work), "");
    EXPECT_EQ(ReadFile(tiff + "/IMG_1.TIF"), "yesterday's TIFF");
    EXPECT_FALSE(Exists(tiff + "/IMG_1.TIF.tessarine-older"));
}

// Any prefix of a record is damage, but for the one that ends with its last
// whole entry: a step that had not recorded its files yet.
TEST_F(StepRecordTest, OnlyAWholeRecordIsRead) {
    const std::string step = Fields({kV2, "running", "raw", R + "/raw/IMG_1.CR2", "tiff", R + "/tiff"});
    const std::string whole = step + Fields({"made", R + "/raw/IMG_1.tiff"});
    for (size_t n = 0; n < whole.size(); ++n) {
        SCOPED_TRACE(n);
        Reset();
        if (n != step.size()) {
            ExpectSetAside(whole.substr(0, n));
            continue;
        }
        Plant(step);
        EXPECT_EQ(TStepRecord::Recover(Work), "");
        EXPECT_EQ(Snapshot(), Files);
        EXPECT_TRUE(Kept().empty());
    }
    Reset();
    WriteFile(R + "/raw/IMG_1.tiff", "half a TIFF");
    Plant(whole);
    EXPECT_EQ(TStepRecord::Recover(Work), "");
    EXPECT_EQ(Snapshot(), Files) << "the half-written TIFF beside the RAW file went";
    EXPECT_TRUE(Kept().empty());
}

TEST_F(StepRecordTest, ARecordThatIsNoPlainFileIsNeverOpenedAndIsKept) {
    const std::string path = Work + "/" + kStepRecordName;
    struct Case {
        const char* Name;
        std::function<int()> Make;
    } cases[] = {
        {"a link to a home file", [&] { return symlink((R + "/home/notes.txt").c_str(), path.c_str()); }},
        {"a folder", [&] { return mkdir(path.c_str(), 0700); }},
        {"a pipe no one writes to", [&] { return mkfifo(path.c_str(), 0600); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Reset();
        ASSERT_EQ(c.Make(), 0);
        std::string told = TStepRecord::Recover(Work);
        EXPECT_EQ(Snapshot(), Files);
        EXPECT_FALSE(Exists(path));
        ASSERT_EQ(Kept().size(), 1u);
        EXPECT_NE(told.find("not a plain file"), std::string::npos) << told;
    }
}

// The name for a kept record is one of its own: a file of that name stays.
TEST_F(StepRecordTest, AKeptRecordNeverTakesTheNameOfAFileThatIsThere) {
    std::vector<std::string> there;
    for (time_t t = std::time(nullptr) - 1; t <= std::time(nullptr) + 5; ++t) {
        char stamp[32];
        tm local{};
        localtime_r(&t, &local);
        strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
        there.push_back(Work + "/step.record.rejected-" + stamp);
    }
    for (const std::string& p : there) WriteFile(p, "kept before");
    Plant("damaged");
    std::string told = TStepRecord::Recover(Work);
    for (const std::string& p : there) EXPECT_EQ(ReadFile(p), "kept before");
    std::vector<std::string> kept;
    for (const std::string& p : Kept())
        if (ReadFile(p) == "damaged") kept.push_back(p);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_NE(told.find(kept[0]), std::string::npos);
}

// A record that turns up while the program runs (a synced folder) is found by
// the next step, which goes on.
TEST_F(StepRecordTest, ARecordFoundByTheNextStepIsKeptAndTheStepGoesOn) {
    Plant(Fields({kV2, "running", "raw", R + "/raw/IMG_2.CR2", "tiff", R + "/tiff", "made", R + "/raw/IMG_1.CR2"}));
    TStepRecord record(Work);
    EXPECT_EQ(record.Begin({R + "/raw/IMG_1.CR2", R + "/tiff", {}}), "");
    std::string told = record.TakeNotice();
    ASSERT_EQ(Kept().size(), 1u);
    EXPECT_NE(told.find(Kept()[0]), std::string::npos) << told;
    EXPECT_EQ(record.TakeNotice(), "") << "said once";
    // Today's TIFF waits aside and comes back.
    EXPECT_FALSE(Exists(R + "/tiff/IMG_1.TIF"));
    record.Undo();
    EXPECT_EQ(Snapshot(), Files);
}

// The step's record names its folders as the system finds them, so that a
// killed step's record reads back as its own.
TEST_F(StepRecordTest, AStepNamedThroughLinksAndDotsRecordsWholeNames) {
    ASSERT_EQ(symlink((R + "/tiff").c_str(), (R + "/home/tiff link").c_str()), 0);
    std::string text;
    {
        TStepRecord record(Work);
        ASSERT_EQ(record.Begin({"raw/../raw/IMG_1.CR2", R + "/home/tiff link/", {}}), "");
        text = ReadFile(Work + "/" + kStepRecordName);
    }
    EXPECT_NE(text.find(Fields({"raw", R + "/raw/IMG_1.CR2", "tiff", R + "/tiff"})), std::string::npos);
    EXPECT_EQ(Snapshot().count("tiff/IMG_1.TIF"), 1u);
    // As the program left it when it died: the record, today's TIFF aside and half a new one.
    Plant(text);
    ASSERT_EQ(rename((R + "/tiff/IMG_1.TIF").c_str(), (R + "/tiff/IMG_1.TIF.tessarine-older").c_str()), 0);
    WriteFile(R + "/tiff/IMG_1.TIF", "half a TIFF");
    EXPECT_EQ(TStepRecord::Recover(Work), "");
    unlink((R + "/home/tiff link").c_str());
    EXPECT_EQ(Snapshot(), Files);
    EXPECT_TRUE(Kept().empty());
}

// The program's part in the next test: recovers each working folder of the
// list the environment names ("WORK<TAB>TOLD" lines) from the folder above it,
// and writes what the user is told to TOLD.
TEST(StepRecordChild, RecoversTheFoldersOfTheEnvironment) {
    const char* list = std::getenv("TESS_STEP_RECOVER_LIST");
    if (!list) GTEST_SKIP() << "started by steprecord_hostile.py only";
    std::istringstream lines(ReadFile(list));
    for (std::string line; std::getline(lines, line);) {
        size_t tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos);
        std::string work = line.substr(0, tab);
        ASSERT_EQ(chdir((work + "/..").c_str()), 0);
        WriteFile(line.substr(tab + 1), TStepRecord::Recover(work));
    }
}

// An independent check: a script of its own plants records over folders of
// RAW files, outputs and home files, and finds nothing changed but the step's
// own files.
TEST(StepRecord, PlantedRecordsChangeNothingButTheStepsOwnFiles) {
    test::TempDir scratch;
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    test::CommandResult r = test::RunCommand(
        "/usr/bin/python3 " + test::ShellQuote(std::string(TESS_APP_TESTS) + "/steprecord_hostile.py") + " " +
        test::ShellQuote(std::string(self, size_t(n))) + " " + test::ShellQuote(scratch.Path()) + " 2>&1");
    EXPECT_EQ(r.ExitCode, 0) << r.Output;
    EXPECT_NE(r.Output.find(", 0 failures"), std::string::npos) << r.Output;
}

} // namespace
} // namespace tess
