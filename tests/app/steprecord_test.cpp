#include "app/steprecord.h"

#include "platform/sys/exception.h"
#include "platform/sys/sysutils.h"
#include "tests/app/standins.h"
#include "tests/support/testsupport.h"

#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <sched.h>
#include <sstream>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tess {
namespace {

using test::ReadFile;
using test::WriteFile;

bool Exists(const std::string& Path) {
    struct stat st {};
    return lstat(Path.c_str(), &st) == 0;
}

using test::Fields;
using test::IdentityFields;
using test::kRecordV3;
using test::NowNs;
using test::SeenFields;
const std::string kV1 = "tessarine step record 1";
const std::string kV2 = "tessarine step record 2";
const std::string kEnd = Fields({"end"});
constexpr long long kSecond = 1'000'000'000LL;

// A RAW folder, output folders with today's outputs, and a home folder with
// the user's files; the working folder is empty. The current folder is the
// root, where a relative name in a record would land.
class StepRecordTest : public ::testing::Test {
protected:
    test::TempDir Root;
    std::string R = Root.Path();
    std::string Work = Root / "work";
    std::string Raw = R + "/raw/IMG_1.CR2", Tiff = R + "/tiff", Dng = R + "/dng";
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
        for (const char* d : {"work", "raw", "tiff", "dng", "home"}) {
            std::filesystem::remove_all(Root / d);
            mkdir((Root / d).c_str(), 0700);
        }
        for (const auto& [name, text] : Files) WriteFile(Root / name, text);
        for (const char* p : {"tiff/IMG_1.TIF", "tiff/IMG_1.TIF.md5"})
            ASSERT_TRUE(test::SetModifiedNs(Root / p, NowNs() - 3600 * kSecond));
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
    // The beginning of a record of IMG_1.CR2's step to TIFF or DNG, begun at
    // Started and last refreshed at Refreshed.
    std::string Head(const std::string& State, const std::string& Folder, long long Started,
                     long long Refreshed) const {
        return Fields({kRecordV3, State, "raw", Raw, Folder == Tiff ? "tiff" : "dng", Folder, "started",
                       std::to_string(Started), "refreshed", std::to_string(Refreshed)}) +
               (Folder == Dng ? Fields({"anycase", Dng, "IMG_1.DNG"}) : std::string());
    }

    // Plants the record of IMG_1.CR2's step into Folder (Tiff or Dng) as the
    // step left it when killed before its programs wrote anything: today's
    // picture and checksum aside (the checksum first), under their aside names.
    void PlantKilled(const std::string& Folder, long long Started, long long Refreshed) {
        const bool tiff = Folder == Tiff;
        std::string body = tiff ? Fields({"free", R + "/raw/IMG_1.tiff", "free", StepTempPath(Tiff + "/IMG_1.TIF"),
                                          "free", StepTempPath(Tiff + "/IMG_1.TIF.md5")})
                                : Fields({"free", StepTempPath(Dng + "/IMG_1.DNG.md5")});
        const std::string picture = Folder + (tiff ? "/IMG_1.TIF" : "/IMG_1.DNG");
        std::vector<std::string> moved;
        for (const std::string& p : {picture + ".md5", picture}) {
            if (!Exists(p)) continue;
            body += Fields({"aside", p, p + ".tessarine-older"}) + IdentityFields(p);
            moved.push_back(p);
        }
        Plant(Head("running", Folder, Started, Refreshed) + body + kEnd);
        for (const std::string& p : moved) ASSERT_EQ(rename(p.c_str(), (p + ".tessarine-older").c_str()), 0);
    }
    // The files as the test wrote them, with Changed: a file's new text, or
    // none when it is gone.
    std::map<std::string, std::string> FilesBut(const std::map<std::string, std::string>& Changed) const {
        auto files = Files;
        for (const auto& [name, text] : Changed) {
            if (text.empty()) files.erase(name);
            else files[name] = text;
        }
        return files;
    }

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
    const std::string yesterday = std::to_string((std::time(nullptr) - 86400) * kSecond);
    const std::string raw = Raw, tiff = Tiff, dng = Dng;
    const long long now = NowNs();
    // The step of IMG_1.CR2 to TIFF, as a record names it, and to DNG, with
    // the body of entries given.
    auto tiffStep = [&](const std::string& State, const std::string& Body) {
        return Head(State, tiff, now - 10 * kSecond, now) + Body + kEnd;
    };
    auto dngStep = [&](const std::string& State, const std::string& Body) {
        return Fields({kRecordV3, State, "raw", raw, "dng", dng, "started", std::to_string(now - 10 * kSecond),
                       "refreshed", std::to_string(now)}) +
               Body + kEnd;
    };
    // A file's name with its true identity: a planted record can know both.
    auto made = [&](const std::string& P) { return Fields({"made", P}) + IdentityFields(P); };
    auto aside = [&](const std::string& Older, const std::string& Aside) {
        return Fields({"aside", Older, Aside}) + IdentityFields(Aside);
    };
    std::string junk(100000, 'x');
    std::vector<uint8_t> noise = test::PatternBytes(4096, 7);
    std::string manyEntries;
    for (int i = 0; i < 300; ++i) manyEntries += Fields({"free", tiff + "/IMG_1.TIF" + std::to_string(i)});
    struct Case {
        const char* Name;
        std::string Bytes;
    } cases[] = {
        // Records of the earlier kinds, as they were read.
        {"running from time 0, making a RAW file", Fields({kV1, "running", "0", "made", raw})},
        {"done, with a text file as the place",
         Fields({kV1, "done", "0", "aside", tiff + "/IMG_1.TIF", R + "/home/notes.txt"})},
        {"an honest record of the second kind",
         Fields({kV2, "running", "raw", raw, "tiff", tiff, "made", R + "/raw/IMG_1.tiff", "made", tiff + "/IMG_1.TIF",
                 "made", tiff + "/IMG_1.TIF.md5"})},
        {"an honest record of a day earlier, second kind",
         Fields({kV2, "running", yesterday, "made", tiff + "/IMG_1.TIF"})},
        // Records that name their step, with a name that is not its own.
        {"the RAW file as made", tiffStep("running", made(raw))},
        {"another RAW file as made", tiffStep("running", made(R + "/raw/IMG_2.CR2"))},
        {"a home file as made", tiffStep("running", made(R + "/home/notes.txt"))},
        {"the RAW file as a free name", tiffStep("running", Fields({"free", raw}))},
        {"a home file as a free name", tiffStep("running", Fields({"free", R + "/home/notes.txt"}))},
        {"another RAW file's TIFF as a free name", tiffStep("running", Fields({"free", R + "/raw/IMG_2.tiff"}))},
        {"a home file as seen",
         tiffStep("running", Fields({"free", R + "/raw/IMG_1.tiff", "seen", R + "/home/notes.txt"}) +
                                 SeenFields(R + "/home/notes.txt"))},
        {"today's DNG as made by a TIFF step", tiffStep("running", made(dng + "/IMG_1.DNG"))},
        {"made through .. to the RAW file", tiffStep("running", made(tiff + "/../raw/IMG_1.CR2"))},
        {"made through ..", tiffStep("running", made(tiff + "/../tiff/IMG_1.TIF"))},
        {"made through .", tiffStep("running", made(tiff + "/./IMG_1.TIF"))},
        {"made with an empty part", tiffStep("running", made(tiff + "//IMG_1.TIF"))},
        {"made with a slash at the end", tiffStep("running", made(tiff + "/IMG_1.TIF/"))},
        {"made relative", tiffStep("running", made("tiff/IMG_1.TIF"))},
        {"a relative RAW file",
         Fields({kRecordV3, "running", "raw", "raw/IMG_1.CR2", "tiff", tiff, "started", "0", "refreshed", "0"}) +
             made(tiff + "/IMG_1.TIF") + kEnd},
        {"the root as the RAW file",
         Fields({kRecordV3, "running", "raw", "/", "tiff", tiff, "started", "0", "refreshed", "0"}) + kEnd},
        {"a relative output folder",
         Fields({kRecordV3, "running", "raw", raw, "tiff", "tiff", "started", "0", "refreshed", "0"}) +
             made("tiff/IMG_1.TIF") + kEnd},
        {"an output folder with a slash at the end",
         Fields({kRecordV3, "running", "raw", raw, "tiff", tiff + "/", "started", "0", "refreshed", "0"}) + kEnd},
        {"no output folder", Fields({kRecordV3, "running", "raw", raw, "started", "0", "refreshed", "0"}) +
                                 made(tiff + "/IMG_1.TIF") + kEnd},
        {"no RAW file", Fields({kRecordV3, "running", "tiff", tiff, "started", "0", "refreshed", "0"}) +
                            made(tiff + "/IMG_1.TIF") + kEnd},
        {"no times", Fields({kRecordV3, "running", "raw", raw, "tiff", tiff}) + made(tiff + "/IMG_1.TIF") + kEnd},
        {"a time that is no number",
         Fields({kRecordV3, "running", "raw", raw, "tiff", tiff, "started", "12x", "refreshed", "0"}) + kEnd},
        {"an identity that is no number",
         tiffStep("running", Fields({"made", tiff + "/IMG_1.TIF", "1", "2", "3", "99999999999999999999"}))},
        {"the RAW file as a place", tiffStep("running", aside(tiff + "/IMG_1.TIF", raw))},
        {"a RAW file as the place of a home file",
         tiffStep("running", aside(R + "/home/free name", R + "/raw/IMG_2.CR2"))},
        {"a place of another folder",
         tiffStep("running", aside(tiff + "/IMG_1.TIF", R + "/home/notes.txt.tessarine-older"))},
        {"a place no step gives: -1",
         tiffStep("running",
                  Fields({"aside", tiff + "/IMG_1.TIF", tiff + "/IMG_1.TIF.tessarine-older-1", "1", "2", "3", "4"}))},
        {"a short place for a short name",
         tiffStep("running", Fields({"aside", tiff + "/IMG_1.TIF", tiff + "/tessarine-older-1", "1", "2", "3", "4"}))},
        {"done, with a home file as the place", tiffStep("done", aside(tiff + "/IMG_1.TIF", R + "/home/notes.txt"))},
        {"done, with a home file's own place",
         tiffStep("done", aside(R + "/home/notes.txt", R + "/home/notes.txt.tessarine-older"))},
        {"every case of the RAW file", dngStep("running", Fields({"anycase", R + "/raw", "IMG_1.CR2"}))},
        {"every case of a home file", dngStep("running", Fields({"anycase", R + "/home", "notes.txt"}))},
        {"a DNG step without its converter's file", dngStep("running", made(dng + "/IMG_1.DNG.md5"))},
        {"the DNG of a RAW file that is a DNG, beside it",
         Fields({kRecordV3, "running", "raw", R + "/raw/IMG_3.dng", "dng", R + "/raw", "started", "0", "refreshed", "0",
                 "anycase", R + "/raw", "IMG_3.DNG"}) +
             kEnd},
        {"the TIFF converter's file that is the RAW file",
         Fields({kRecordV3, "running", "raw", R + "/raw/a.tiff", "tiff", tiff, "started", "0", "refreshed", "0", "free",
                 R + "/raw/a.tiff"}) +
             kEnd},
        // Damage of any kind.
        {"empty", ""},
        {"not ended", tiffStep("running", "").substr(0, Head("running", tiff, 0, 0).size() + 5)},
        {"without its end", Head("running", tiff, now, now) + made(tiff + "/IMG_1.TIF")},
        {"going on after its end", tiffStep("running", "") + made(tiff + "/IMG_1.TIF")},
        {"cut short", tiffStep("running", Fields({"made"}))},
        {"cut short in an identity", tiffStep("running", Fields({"made", tiff + "/IMG_1.TIF", "1", "2"}))},
        {"an unknown state", Fields({kRecordV3, "paused", "raw", raw, "tiff", tiff}) + kEnd},
        {"an unknown entry", tiffStep("running", Fields({"remove", R + "/home/notes.txt"}))},
        {"the RAW file twice", tiffStep("running", Fields({"raw", R + "/raw/IMG_2.CR2"}))},
        {"a folder twice", tiffStep("running", Fields({"tiff", R + "/home"}))},
        {"a time twice", tiffStep("running", Fields({"started", "0"}))},
        {"made twice", tiffStep("running", made(tiff + "/IMG_1.TIF") + made(tiff + "/IMG_1.TIF"))},
        {"the same place twice",
         tiffStep("running", aside(tiff + "/IMG_1.TIF", tiff + "/IMG_1.TIF.tessarine-older") +
                                 aside(tiff + "/IMG_1.TIF.md5", tiff + "/IMG_1.TIF.tessarine-older"))},
        {"an empty name", tiffStep("running", Fields({"free", ""}))},
        {"more entries than a step makes", tiffStep("running", manyEntries)},
        {"a long line", junk},
        {"larger than any record", tiffStep("running", Fields({"free", std::string(3 << 20, 'x')}))},
        {"NUL bytes only", std::string(70000, '\0')},
        {"a NUL inside a name", tiffStep("running", Fields({"free", tiff + std::string("/IMG_1.TIF\0/x", 13)}))},
        {"noise", std::string(noise.begin(), noise.end())},
        {"the magic alone", Fields({kRecordV3})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Reset();
        ExpectSetAside(c.Bytes);
    }
}

// A record whose folder is reached through a symbolic link is not the step's:
// nothing the link reaches is touched.
TEST_F(StepRecordTest, ARecordWithAFolderThroughASymbolicLinkIsSetAsideUntouched) {
    const long long now = NowNs();
    ASSERT_EQ(symlink((R + "/tiff").c_str(), (R + "/home/tiff link").c_str()), 0);
    ASSERT_EQ(symlink((R + "/raw").c_str(), (R + "/home/raw link").c_str()), 0);
    auto files = Snapshot();
    const std::string link = R + "/home/tiff link";
    // Honest but for the link: the step's own files, with their true identities.
    const std::string records[] = {
        Fields({kRecordV3, "running", "raw", Raw, "tiff", link, "started", std::to_string(now - 10 * kSecond),
                "refreshed", std::to_string(now), "made", link + "/IMG_1.TIF"}) +
            IdentityFields(link + "/IMG_1.TIF") + Fields({"made", link + "/IMG_1.TIF.md5"}) +
            IdentityFields(link + "/IMG_1.TIF.md5") + kEnd,
        Fields({kRecordV3, "running", "raw", R + "/home/raw link/IMG_1.CR2", "tiff", Tiff, "started",
                std::to_string(now - 10 * kSecond), "refreshed", std::to_string(now), "free",
                R + "/home/raw link/IMG_1.tiff"}) +
            kEnd,
    };
    WriteFile(R + "/raw/IMG_1.tiff", "the user's");
    files["raw/IMG_1.tiff"] = "the user's";
    for (const std::string& record : records) {
        Plant(record);
        std::string told = TStepRecord::Recover(Work);
        EXPECT_EQ(Snapshot(), files);
        EXPECT_NE(told.find("symbolic link"), std::string::npos) << told;
        EXPECT_NE(told.find("Nothing it names was removed or moved"), std::string::npos) << told;
        EXPECT_FALSE(Exists(Work + "/" + kStepRecordName));
    }
    EXPECT_EQ(Kept().size(), 2u);
}

// Restored from a backup, or brought by a synced configuration folder after a
// later run wrote today's outputs whole: the files at its names are not the
// ones it made, whether they came a moment after its last refresh or later.
// They stay, and the user is told.
TEST_F(StepRecordTest, AnHonestRecordBroughtBackTouchesNoLaterFile) {
    const long long refreshed = NowNs() - 60 * kSecond, started = refreshed - 10 * kSecond;
    // The killed steps saw their converters' half files, since gone.
    WriteFile(R + "/home/half", "half");
    const std::string seen = SeenFields(R + "/home/half");
    unlink((R + "/home/half").c_str());
    const std::string gone = Fields({"1", "1", "1", std::to_string(started)});
    const std::string tiffRecord = Head("running", Tiff, started, refreshed) +
                                   Fields({"free", R + "/raw/IMG_1.tiff", "free", Tiff + "/IMG_1.TIF.tessarine-new",
                                           "seen", R + "/raw/IMG_1.tiff"}) +
                                   seen + Fields({"made", Tiff + "/IMG_1.TIF.md5"}) + gone +
                                   Fields({"aside", Tiff + "/IMG_1.TIF", Tiff + "/IMG_1.TIF.tessarine-older"}) + gone +
                                   kEnd;
    const std::string dngRecord = Head("running", Dng, started, refreshed) +
                                  Fields({"free", Dng + "/IMG_1.DNG.md5.tessarine-new", "seen", Dng + "/img_1.dng"}) +
                                  seen + Fields({"aside", Dng + "/IMG_1.DNG", Dng + "/IMG_1.DNG.tessarine-older"}) +
                                  gone + kEnd;
    // One that had not seen its converter's file yet: only the time tells.
    const std::string unseenRecord = Head("running", Dng, started, refreshed) + kEnd;
    struct Case {
        const char* Name;
        std::string Record;
        long long After; // when today's outputs were written, after the last refresh
    } cases[] = {
        {"TIFF, within 1 s", tiffRecord, kSecond / 2},        {"TIFF, after 3 s", tiffRecord, 3 * kSecond},
        {"DNG, within 1 s", dngRecord, kSecond / 2},          {"DNG, after 3 s", dngRecord, 3 * kSecond},
        {"DNG unseen, after 3 s", unseenRecord, 3 * kSecond},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Reset();
        for (const char* p : {"tiff/IMG_1.TIF", "tiff/IMG_1.TIF.md5", "dng/IMG_1.DNG", "dng/IMG_1.DNG.md5"})
            ASSERT_TRUE(test::SetModifiedNs(Root / p, refreshed + c.After));
        Plant(c.Record);
        std::string told = TStepRecord::Recover(Work);
        EXPECT_EQ(Snapshot(), Files);
        EXPECT_FALSE(Exists(Work + "/" + kStepRecordName));
        EXPECT_TRUE(Kept().empty());
        EXPECT_NE(told.find("was not made by the step and stays as it is"), std::string::npos) << told;
    }
}

// Killed after the new output was whole and the record said so, before the
// older outputs went. The older picture and its checksum go, or come back,
// together: an older checksum never stands beside the new picture, nor the
// older picture beside a checksum that is not its own.
TEST_F(StepRecordTest, AnHonestRecordOfAStepThatEndedWellDropsOnlyItsOwnOlderOutputs) {
    const long long now = NowNs();
    const std::string tif = Tiff + "/IMG_1.TIF", sum = tif + ".md5";
    const std::string olderTif = tif + ".tessarine-older", olderSum = sum + ".tessarine-older";
    // Today's outputs are the step's new ones; yesterday's wait aside.
    auto plant = [&] {
        WriteFile(olderTif, "yesterday's TIFF");
        WriteFile(olderSum, "yesterday's checksum");
        Plant(Head("done", Tiff, now - 10 * kSecond, now) + Fields({"made", tif}) + IdentityFields(tif) +
              Fields({"made", sum}) + IdentityFields(sum) + Fields({"aside", sum, olderSum}) +
              IdentityFields(olderSum) + Fields({"aside", tif, olderTif}) + IdentityFields(olderTif) + kEnd);
    };
    struct Case {
        const char* Name;
        std::vector<std::string> Gone; // new outputs gone since
        std::map<std::string, std::string> Changed;
        std::string Told;
    } cases[] = {
        {"both new outputs there", {}, {}, ""},
        {"the new checksum gone (it could not be written)", {sum}, {{"tiff/IMG_1.TIF.md5", ""}}, ""},
        {"both gone",
         {tif, sum},
         {{"tiff/IMG_1.TIF", "yesterday's TIFF"}, {"tiff/IMG_1.TIF.md5", "yesterday's checksum"}},
         ""},
        {"the new picture gone",
         {tif},
         {{"tiff/IMG_1.TIF", ""},
          {"tiff/IMG_1.TIF.tessarine-older", "yesterday's TIFF"},
          {"tiff/IMG_1.TIF.md5.tessarine-older", "yesterday's checksum"}},
         "The older IMG_1.TIF waits aside as " + olderTif},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Reset();
        plant();
        for (const std::string& p : c.Gone) unlink(p.c_str());
        std::string told = TStepRecord::Recover(Work);
        EXPECT_EQ(Snapshot(), FilesBut(c.Changed));
        EXPECT_TRUE(Kept().empty());
        if (c.Told.empty()) EXPECT_EQ(told, "");
        else EXPECT_NE(told.find(c.Told), std::string::npos) << told;
    }

    // The older output of a later step waits under that name now: it stays.
    Reset();
    plant();
    unlink(olderTif.c_str());
    unlink(olderSum.c_str());
    WriteFile(olderTif, "a later step's older output");
    std::string told = TStepRecord::Recover(Work);
    EXPECT_EQ(ReadFile(olderTif), "a later step's older output");
    EXPECT_NE(told.find("named nothing that is still there"), std::string::npos) << told;
}

// Any prefix of a record is damage: it ends with its end mark.
TEST_F(StepRecordTest, OnlyAWholeRecordIsRead) {
    auto whole = [&](long long Now) {
        return Head("running", Tiff, Now - kSecond, Now) + Fields({"free", R + "/raw/IMG_1.tiff"}) + kEnd;
    };
    const std::string text = whole(NowNs());
    for (size_t n = 0; n < text.size(); ++n) {
        SCOPED_TRACE(n);
        Reset();
        ExpectSetAside(text.substr(0, n));
    }
    Reset();
    // Refreshed last just before the converter wrote its half file.
    Plant(whole(NowNs()));
    WriteFile(R + "/raw/IMG_1.tiff", "half a TIFF");
    EXPECT_EQ(TStepRecord::Recover(Work),
              "The conversion of " + Raw +
                  " to TIFF did not finish: the program ended during it, and IMG_1.CR2 was not converted to TIFF. "
                  "What the conversion had made was removed. There was no older output to put back.");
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
        {"a second name of a home file", [&] { return link((R + "/home/notes.txt").c_str(), path.c_str()); }},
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
    // As the program left it when it died: the record, today's TIFF aside and half a new copy.
    Plant(text);
    ASSERT_EQ(rename((R + "/tiff/IMG_1.TIF").c_str(), (R + "/tiff/IMG_1.TIF.tessarine-older").c_str()), 0);
    WriteFile(StepTempPath(R + "/tiff/IMG_1.TIF"), "half a TIFF");
    EXPECT_NE(TStepRecord::Recover(Work).find("The older outputs were put back: " + R + "/tiff/IMG_1.TIF."),
              std::string::npos);
    unlink((R + "/home/tiff link").c_str());
    EXPECT_EQ(Snapshot(), Files);
    EXPECT_TRUE(Kept().empty());
}

// While the converter runs the record is written again once a second, with
// the time and the files at the names the step's programs write.
TEST_F(StepRecordTest, TheRecordIsRefreshedOnceASecondWithWhatIsAtTheStepsNames) {
    long long now = NowNs();
    TStepRecord record(Work);
    record.Clock = [&] { return now; };
    ASSERT_EQ(record.Begin({Raw, Tiff, {}}), "");
    const std::string path = Work + "/" + kStepRecordName, first = ReadFile(path);
    EXPECT_EQ(test::RecordNumber(first, "refreshed"), now);
    EXPECT_EQ(record.MsToRefresh(), 1000);
    WriteFile(R + "/raw/IMG_1.tiff", "half a TIFF");
    now += 400'000'000;
    record.Refresh();
    EXPECT_EQ(ReadFile(path), first) << "not due yet";
    EXPECT_EQ(record.MsToRefresh(), 600);
    now += 600'000'000;
    record.Refresh();
    const std::string second = ReadFile(path);
    EXPECT_EQ(test::RecordNumber(second, "refreshed"), now);
    EXPECT_NE(second.find(Fields({"seen", R + "/raw/IMG_1.tiff"}) + SeenFields(R + "/raw/IMG_1.tiff")),
              std::string::npos);
    EXPECT_EQ(record.MsToRefresh(), 1000);
    record.Undo();
    EXPECT_EQ(Snapshot(), Files);
    EXPECT_EQ(record.MsToRefresh(), -1);
}

// A file of the user's renamed over the record while the step runs is never
// written over or removed: the step goes on without its record.
TEST_F(StepRecordTest, AFileRenamedOverTheRecordIsLeftAlone) {
    for (bool commit : {true, false}) {
        SCOPED_TRACE(commit ? "the step ends well" : "the step fails");
        Reset();
        long long now = NowNs();
        TStepRecord record(Work);
        record.Clock = [&] { return now; };
        ASSERT_EQ(record.Begin({Raw, Tiff, {}}), "");
        WriteFile(Work + "/mine", "the user's file");
        ASSERT_EQ(rename((Work + "/mine").c_str(), (Work + "/" + kStepRecordName).c_str()), 0);
        now += kSecond;
        record.Refresh();
        EXPECT_EQ(ReadFile(Work + "/" + kStepRecordName), "the user's file");
        EXPECT_NE(record.TakeNotice().find("took the place of its record"), std::string::npos);
        WriteFile(StepTempPath(Tiff + "/IMG_1.TIF"), "new TIFF");
        EXPECT_EQ(record.PlaceCopy(), "");
        if (commit) record.Commit();
        else record.Undo();
        EXPECT_EQ(ReadFile(Work + "/" + kStepRecordName), "the user's file");
        EXPECT_EQ(ReadFile(Tiff + "/IMG_1.TIF"), commit ? "new TIFF" : "today's TIFF");
        EXPECT_EQ(Exists(Tiff + "/IMG_1.TIF.tessarine-older"), false);
        EXPECT_EQ(test::FolderNames(Work).size(), 1u) << "no temporary record left";
    }
}

// A program killed while it wrote its record leaves, beside the record in
// place, the one it was writing (under the name the record in place gave it,
// perhaps only begun) or the one it had just replaced (under the new one's
// name, with its identity in the new one). Each goes with the record while it
// is still that file; anything else at those names stays.
TEST_F(StepRecordTest, WhatAKilledWriteOfTheRecordLeftGoesWithIt) {
    const std::string next = "step.record.new-4242-7", spare = "step.record.new-4242-6";
    struct Case {
        const char* Name;
        std::string Entry, Text;
        mode_t Mode;
        bool Changed; // rewritten after the record named it
        bool Goes;
    } cases[] = {
        {"the next record, begun", "next", kRecordV3.substr(0, 9), 0600, false, true},
        {"the next record, nothing written yet", "next", "", 0600, false, true},
        {"the record replaced", "spare", Fields({kRecordV3, "running"}), 0600, false, true},
        {"a file of the user's at the next name", "next", "the user's", 0600, false, false},
        {"a record others may read at the next name", "next", kRecordV3, 0644, false, false},
        {"the record replaced, changed since", "spare", Fields({kRecordV3, "running"}), 0600, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Reset();
        const long long now = NowNs();
        const std::string name = c.Entry == "next" ? next : spare, path = Work + "/" + name;
        WriteFile(path, c.Text);
        ASSERT_EQ(chmod(path.c_str(), c.Mode), 0);
        PlantKilled(Tiff, now - 10 * kSecond, now);
        std::string record = ReadFile(Work + "/" + kStepRecordName);
        record.resize(record.size() - kEnd.size());
        record += Fields({c.Entry, name}) + (c.Entry == "spare" ? IdentityFields(path) : std::string());
        Plant(record + kEnd);
        if (c.Changed) WriteFile(path, c.Text + "more");

        std::string told = TStepRecord::Recover(Work);
        EXPECT_TRUE(Kept().empty()) << told;
        EXPECT_NE(told.find("IMG_1.CR2 was not converted to TIFF"), std::string::npos) << told;
        EXPECT_EQ(Snapshot(), Files) << "the older outputs are back";
        EXPECT_FALSE(Exists(Work + "/" + kStepRecordName));
        EXPECT_EQ(Exists(path), !c.Goes);
    }
}

// The record's own temporary files: none stays beside it while the step runs,
// and the record names the one the next write takes.
TEST_F(StepRecordTest, TheRecordIsWrittenWholeUnderANameItGaveBefore) {
    long long now = NowNs();
    TStepRecord record(Work);
    record.Clock = [&] { return now; };
    ASSERT_EQ(record.Begin({Raw, Tiff, {}}), "");
    EXPECT_EQ(test::FolderNames(Work), std::vector<std::string>({kStepRecordName}));
    for (int i = 0; i < 3; ++i) {
        const std::string text = ReadFile(Work + "/" + kStepRecordName);
        const size_t at = text.find(Fields({"next"}));
        ASSERT_NE(at, std::string::npos);
        const std::string named = text.substr(at + 5, text.find('\0', at + 5) - at - 5);
        EXPECT_EQ(named.rfind("step.record.new-", 0), 0u) << named;
        now += kSecond;
        record.Refresh();
        const std::string after = ReadFile(Work + "/" + kStepRecordName);
        // The record it replaced waited under the name the last one gave.
        EXPECT_NE(after.find(Fields({"spare", named})), std::string::npos);
        EXPECT_EQ(test::FolderNames(Work), std::vector<std::string>({kStepRecordName}));
    }
    record.Undo();
    EXPECT_TRUE(test::FolderNames(Work).empty());
}

// The step's own files take their names only when whole, never over a file
// that is there, and a failed step removes them by their identity only.
TEST_F(StepRecordTest, TheStepsOwnFilesTakeTheirNamesWholeAndGoByTheirIdentity) {
    TStepRecord record(Work);
    ASSERT_EQ(record.Begin({Raw, Tiff, {}}), "");
    EXPECT_EQ(record.PlaceCopy(), "no output was written");
    WriteFile(StepTempPath(Tiff + "/IMG_1.TIF"), "new TIFF");
    // The user put a file of their own where the output goes meanwhile.
    WriteFile(Tiff + "/IMG_1.TIF", "the user's TIFF");
    EXPECT_NE(record.PlaceCopy(), "");
    EXPECT_EQ(ReadFile(Tiff + "/IMG_1.TIF"), "the user's TIFF");
    record.PlaceFile(Tiff + "/IMG_1.TIF.md5", "checksum");
    EXPECT_EQ(ReadFile(Tiff + "/IMG_1.TIF.md5"), "checksum");
    EXPECT_THROW(record.PlaceFile(Tiff + "/IMG_1.TIF.md5", "again"), EInOutError);
    EXPECT_EQ(ReadFile(Tiff + "/IMG_1.TIF.md5"), "checksum");
    record.Undo();
    std::string told = record.TakeNotice();
    // The checksum was the step's and went; the user's TIFF stays, the older
    // one waits aside, and its checksum with it, never beside the user's.
    auto files = Files;
    files["tiff/IMG_1.TIF"] = "the user's TIFF";
    files["tiff/IMG_1.TIF.tessarine-older"] = "today's TIFF";
    files.erase("tiff/IMG_1.TIF.md5");
    files["tiff/IMG_1.TIF.md5.tessarine-older"] = "today's TIFF checksum";
    EXPECT_EQ(Snapshot(), files);
    EXPECT_NE(told.find(Tiff + "/IMG_1.TIF was not made by the step and stays as it is."), std::string::npos) << told;
    EXPECT_NE(told.find(Tiff + "/IMG_1.TIF.tessarine-older"), std::string::npos) << told;
    EXPECT_NE(told.find(Tiff + "/IMG_1.TIF.md5.tessarine-older"), std::string::npos) << told;
}

// An output folder that turns read-only after the step placed its picture:
// the checksum cannot be made, and undoing the step cannot remove the picture.
// The user is told that the step made it and why it stays, and where the
// older outputs wait; nothing is lost.
TEST_F(StepRecordTest, APictureThatCannotBeRemovedIsToldAsTheStepsOwn) {
    // In a child: a user's folder turns read-only by its mode; the superuser's,
    // which no mode stops, by a read-only mount of its own (which the folder
    // handles the step holds see as well). Exit 2: the system lets neither.
    const std::string told = Work + "/told";
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const bool root = geteuid() == 0;
        if (root && !(unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                      mount(Tiff.c_str(), Tiff.c_str(), nullptr, MS_BIND, nullptr) == 0))
            _exit(2);
        TStepRecord record(Work);
        if (!record.Begin({Raw, Tiff, {}}).empty()) _exit(1);
        WriteFile(StepTempPath(Tiff + "/IMG_1.TIF"), "new TIFF");
        if (!record.PlaceCopy().empty()) _exit(1);
        const bool readOnly =
            root ? mount(nullptr, Tiff.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0
                 : chmod(Tiff.c_str(), 0500) == 0;
        if (!readOnly) _exit(2);
        try {
            record.PlaceFile(Tiff + "/IMG_1.TIF.md5", "checksum");
            _exit(1);
        } catch (const EInOutError&) {
        }
        record.Undo();
        WriteFile(told, record.TakeNotice());
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    chmod(Tiff.c_str(), 0700);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "no folder can be made read-only here";
    ASSERT_EQ(WEXITSTATUS(status), 0);
    const std::string notice = ReadFile(told);
    EXPECT_EQ(Snapshot(), FilesBut({{"tiff/IMG_1.TIF", "new TIFF"},
                                    {"tiff/IMG_1.TIF.tessarine-older", "today's TIFF"},
                                    {"tiff/IMG_1.TIF.md5", ""},
                                    {"tiff/IMG_1.TIF.md5.tessarine-older", "today's TIFF checksum"}}));
    EXPECT_NE(notice.find(Tiff + "/IMG_1.TIF was made by the step but could not be removed ("), std::string::npos)
        << notice;
    EXPECT_EQ(notice.find("was not made by the step"), std::string::npos) << notice;
    EXPECT_NE(notice.find("The older IMG_1.TIF waits aside as " + Tiff + "/IMG_1.TIF.tessarine-older."),
              std::string::npos)
        << notice;
}

// A killed step's older picture and its checksum go back together, or wait
// aside together: a checksum never stands beside a picture it does not sum,
// nor beside none. An aside that is no longer the file set aside puts nothing
// back, and the user is told.
TEST_F(StepRecordTest, AnOlderPictureAndItsChecksumComeBackOrWaitTogether) {
    for (const std::string& folder : {Tiff, Dng}) {
        const bool tiff = folder == Tiff;
        const std::string rel = tiff ? "tiff/IMG_1.TIF" : "dng/IMG_1.DNG", p = R + "/" + rel, s = p + ".md5";
        const std::string pic = tiff ? "today's TIFF" : "today's DNG", sum = pic + " checksum";
        const std::string relS = rel + ".md5", relP2 = rel + ".tessarine-older", relS2 = relS + ".tessarine-older";
        struct Case {
            const char* Name;
            bool OlderPicture; // there was one when the step began
            std::function<void()> After;
            std::map<std::string, std::string> Changed;
            std::string Told;
        } cases[] = {
            {"nothing in their places", true, [] {}, {}, "The older outputs were put back: " + p + ", " + s + "."},
            {"the user's picture in its place",
             true,
             [&] { WriteFile(p, "the user's"); },
             {{rel, "the user's"}, {relP2, pic}, {relS, ""}, {relS2, sum}},
             "The older " + ExtractFileName(s) + " waits aside"},
            {"the user's checksum in its place",
             true,
             [&] { WriteFile(s, "the user's"); },
             {{rel, ""}, {relP2, pic}, {relS, "the user's"}, {relS2, sum}},
             "The older " + ExtractFileName(p) + " waits aside"},
            {"the older picture replaced aside",
             true,
             [&] {
                 unlink((p + ".tessarine-older").c_str());
                 WriteFile(p + ".tessarine-older", "the user's");
             },
             {{rel, ""}, {relP2, "the user's"}, {relS, ""}, {relS2, sum}},
             "The older " + ExtractFileName(p) + " was not put back: " + p +
                 ".tessarine-older is no longer the file set aside there.\nThe older " + ExtractFileName(s) +
                 " waits aside as " + s + ".tessarine-older."},
            {"the older picture gone from aside",
             true,
             [&] { unlink((p + ".tessarine-older").c_str()); },
             {{rel, ""}, {relS, ""}, {relS2, sum}},
             p + ".tessarine-older is no longer there."},
            {"the picture put back by a start that ended then",
             true,
             [&] { rename((p + ".tessarine-older").c_str(), p.c_str()); },
             {},
             "The older outputs were put back: " + s + "."},
            {"only an older checksum, the user's picture in its place",
             false,
             [&] { WriteFile(p, "the user's"); },
             {{rel, "the user's"}, {relS, ""}, {relS2, sum}},
             "The older " + ExtractFileName(s) + " waits aside"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(rel + ", " + c.Name);
            Reset();
            if (!c.OlderPicture) unlink(p.c_str());
            // Killed a minute ago: what the user writes now is not the converter's.
            PlantKilled(folder, NowNs() - 70 * kSecond, NowNs() - 60 * kSecond);
            c.After();
            std::string told = TStepRecord::Recover(Work);
            EXPECT_EQ(Snapshot(), FilesBut(c.Changed));
            EXPECT_NE(told.find("IMG_1.CR2 was not converted to " + std::string(tiff ? "TIFF" : "DNG")),
                      std::string::npos)
                << told;
            EXPECT_NE(told.find(c.Told), std::string::npos) << told;
            EXPECT_FALSE(Exists(Work + "/" + kStepRecordName));
        }
    }
}

// A file at a name the step's programs write, that they had not written when
// the record was last refreshed, is theirs only when it changed in the step's
// seconds: a time set on it (touch -d, cp -p, tar, a converter that dates its
// file by the picture) does not count.
TEST_F(StepRecordTest, AFileAtAConvertersNameIsJudgedByWhenItChangedNotByItsTime) {
    const long long year = 365LL * 24 * 3600 * kSecond;
    struct Case {
        const char* Name;
        long long RefreshedAgo; // when the killed step was last refreshed
        long long DatedAgo;     // the time put on the file
        bool Theirs;
    } cases[] = {
        {"the user's, written after the step, dated into it", 60 * kSecond, 65 * kSecond, false},
        {"the converter's, dated a year back", 0, year, true},
    };
    for (const std::string& folder : {Tiff, Dng}) {
        const std::string path = folder == Tiff ? R + "/raw/IMG_1.tiff" : Dng + "/img_1.dng";
        for (const Case& c : cases) {
            SCOPED_TRACE(path + ", " + c.Name);
            Reset();
            const long long now = NowNs();
            PlantKilled(folder, now - c.RefreshedAgo - 10 * kSecond, now - c.RefreshedAgo);
            WriteFile(path, "a picture");
            ASSERT_TRUE(test::SetModifiedNs(path, now - c.DatedAgo));
            std::string told = TStepRecord::Recover(Work);
            EXPECT_EQ(Exists(path), !c.Theirs);
            EXPECT_EQ(told.find(path + " was not made by the step") != std::string::npos, !c.Theirs) << told;
        }
    }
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
