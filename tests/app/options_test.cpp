#include "app/options.h"

#include "platform/sys/exception.h"
#include "platform/sys/inifiles.h"
#include "platform/sys/sysutils.h"
#include "tests/support/testsupport.h"

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>
#include <vector>

namespace tess {
namespace {

// An ini file in memory; non-numeric integers read as their default. Counts the
// updates and the writes that came after the last one.
class TMemoryStore : public TOptionStore {
public:
    std::map<std::pair<std::string, std::string>, std::string> Values;
    int Updates = 0;
    int WritesSinceUpdate = 0;

    std::string ReadString(const std::string& S, const std::string& K, const std::string& D) override {
        auto it = Values.find({S, K});
        return it == Values.end() ? D : it->second;
    }
    int ReadInteger(const std::string& S, const std::string& K, int D) override {
        auto it = Values.find({S, K});
        if (it == Values.end()) return D;
        char* end = nullptr;
        long v = std::strtol(it->second.c_str(), &end, 10);
        return it->second.empty() || *end ? D : static_cast<int>(v);
    }
    void WriteString(const std::string& S, const std::string& K, const std::string& V) override {
        Values[{S, K}] = V;
        ++WritesSinceUpdate;
    }
    void WriteInteger(const std::string& S, const std::string& K, int V) override {
        WriteString(S, K, std::to_string(V));
    }
    void UpdateFile() override {
        ++Updates;
        WritesSinceUpdate = 0;
    }
};

TEST(Options, BrightnessFactors) {
    const char* texts[] = {"0.2",  "0.4",  "0.6",  "0.8",  "0.9",  "1.0",  "1.1",  "1.2",  "1.4",
                           "1.6",  "1.8",  "2.0",  "2.5",  "3.5",  "6.0",  "8.0",  "10.0", "12.0",
                           "13.0", "14.0", "15.0", "16.0", "17.0", "18.0", "19.0", "20.0"};
    for (int pos = kBrightnessMin; pos <= kBrightnessMax; ++pos) {
        SCOPED_TRACE(pos);
        EXPECT_EQ(BrightnessFactorText(pos), texts[pos - kBrightnessMin]);
        EXPECT_FLOAT_EQ(BrightnessFactorOf(pos), std::strtof(texts[pos - kBrightnessMin], nullptr));
    }
    EXPECT_EQ(BrightnessFactorText(-6), "1.0");
    EXPECT_EQ(BrightnessFactorText(21), "1.0");
}

TEST(Options, FirstStartReadsTheDefaults) {
    TMemoryStore ini;
    TConversionOptions o;
    o.ReadFrom(ini, "/home/u/Pictures", "/home/u/Documents");
    EXPECT_EQ(o.RawDir, "/home/u/Pictures");
    EXPECT_EQ(o.TIFFDir, "/home/u/Documents");
    EXPECT_EQ(o.DNGDir, "/home/u/Documents");
    EXPECT_EQ(o.DNGConverterPath, "");
    EXPECT_FALSE(o.md5Check);
    EXPECT_EQ(o.rotat_radio, 0);
    EXPECT_EQ(o.colspace_radio, 2);
    EXPECT_EQ(o.quality_radio, 3);
    EXPECT_EQ(o.HighlCombo, 0);
    EXPECT_EQ(o.gammaCombo, 1);
    EXPECT_TRUE(o.ColMatrixCheck);
    EXPECT_EQ(o.JPEG_radio, 1);
    EXPECT_TRUE(o.original_check);
    EXPECT_EQ(o.BackCombo, 1);
    EXPECT_EQ(o.CamRawCombo, 3);
    EXPECT_TRUE(o.detailsCheck);
    EXPECT_TRUE(o.WB_cam);
    EXPECT_TRUE(o.WB_auto);
    EXPECT_EQ(o.SavedBrightness, 1);
    EXPECT_TRUE(o.TIFFCheck);
    EXPECT_TRUE(o.TIFFDirEnabled);
    // No converter is known yet, so DNG is off.
    EXPECT_FALSE(o.DNGCheck);
    EXPECT_FALSE(o.DNGDirEnabled);
    EXPECT_TRUE(o.VersionCheck);
}

TEST(Options, StoredValuesReadBackAndOutOfRangeIndexesAreKeptInRange) {
    test::TempDir dir;
    test::WriteFile(dir / "conv", "");
    TMemoryStore ini;
    TConversionOptions written;
    written.RawDir = "/r";
    written.TIFFDir = "/t";
    written.DNGDir = "/d";
    written.DNGConverterPath = dir / "conv";
    written.md5Check = true;
    written.rotat_radio = 3;
    written.gammaCombo = 4;
    written.HighlCombo = 7;
    written.BrightnessPosition = -4;
    written.WB_auto = true;
    written.TIFFCheck = false;
    written.WriteTo(ini);
    EXPECT_EQ(ini.Updates, 1); // one update, after every value
    EXPECT_EQ(ini.WritesSinceUpdate, 0);
    EXPECT_EQ(ini.ReadString("Settings", "Brightness", ""), "-4");
    EXPECT_EQ(ini.ReadString("Settings", "WB_Auto", ""), "1");
    EXPECT_EQ(ini.ReadString("Settings", "VersionCheck", "none"), "none");

    TConversionOptions o;
    o.ReadFrom(ini, "/p", "/q");
    EXPECT_EQ(o.RawDir, "/r");
    EXPECT_EQ(o.DNGConverterPath, dir / "conv");
    EXPECT_TRUE(o.md5Check);
    EXPECT_EQ(o.rotat_radio, 3);
    EXPECT_EQ(o.gammaCombo, 4);
    EXPECT_EQ(o.HighlCombo, 7);
    EXPECT_EQ(o.SavedBrightness, -4);
    EXPECT_FALSE(o.TIFFCheck);
    EXPECT_FALSE(o.TIFFDirEnabled);
    EXPECT_FALSE(o.gammaComboEnabled);
    EXPECT_TRUE(o.DNGCheck);
    EXPECT_TRUE(o.DNGDirEnabled);

    // A Boolean is true only as 1; radio groups clamp, combos show no selection.
    ini.Values[{"Settings", "md5"}] = "2";
    ini.Values[{"Settings", "ColSpace"}] = "9";
    ini.Values[{"Settings", "Rotation"}] = "-3";
    ini.Values[{"Settings", "Gamma"}] = "5";
    ini.Values[{"Settings", "Quality"}] = "x";
    o.ReadFrom(ini, "/p", "/q");
    EXPECT_FALSE(o.md5Check);
    EXPECT_EQ(o.colspace_radio, 6);
    EXPECT_EQ(o.rotat_radio, -1);
    EXPECT_EQ(o.gammaCombo, -1);
    EXPECT_EQ(o.quality_radio, 3);
}

TEST(Options, EnablingRulesAndReset) {
    TConversionOptions o;
    o.SetBitRadio(1);
    EXPECT_FALSE(o.BrightnessBarEnabled);
    EXPECT_FALSE(o.HighlComboEnabled);
    EXPECT_TRUE(o.gammaComboEnabled);
    EXPECT_FALSE(o.GammaGroupEnabled);
    EXPECT_FALSE(o.GroupsTransparent);
    EXPECT_TRUE(o.GroupsGrey);
    // Re-checking TIFF enables them again although 48 bit stays selected.
    o.TIFFCheck = false;
    o.TIFFCheckClick();
    o.TIFFCheck = true;
    o.TIFFCheckClick();
    EXPECT_TRUE(o.BrightnessBarEnabled);
    EXPECT_TRUE(o.HighlComboEnabled);
    EXPECT_TRUE(o.GammaGroupEnabled);
    EXPECT_TRUE(o.GroupsTransparent);
    EXPECT_TRUE(o.GroupsGrey) << "only the bit depth colours the groups";
    EXPECT_EQ(o.bit_radio, 1);

    o.BrightnessPosition = 8;
    o.BrightnessBarChange();
    o.md5Check = true;
    o.gammaCombo = 3;
    o.DNGCheck = false;
    o.Reset(false);
    EXPECT_EQ(o.bit_radio, 0);
    EXPECT_EQ(o.BrightnessPosition, 0);
    EXPECT_FLOAT_EQ(o.BrightnessFactor, 1.0f);
    EXPECT_EQ(o.gammaCombo, 1);
    EXPECT_EQ(o.HighlCombo, 0);
    EXPECT_FALSE(o.md5Check);
    EXPECT_TRUE(o.detailsCheck);
    EXPECT_FALSE(o.WB_auto);
    // The converter is missing: DNG stays off.
    EXPECT_FALSE(o.DNGCheck);
    o.Reset(true);
    EXPECT_TRUE(o.DNGCheck);
    EXPECT_TRUE(o.DNGDirEnabled);
}

// The options change only their own keys; comments, other sections, unknown keys,
// VersionCheck and the CR LF line ends stay as the user left them.
TEST(Options, SaveKeepsTheRestOfTheFile) {
    test::TempDir dir;
    std::string name = dir / "raw.ini";
    test::WriteFile(name, "; my settings\r\n"
                          "[Directories]\r\n"
                          "RAW = /home/u/raw\r\n"
                          "Extra=kept\r\n"
                          "\r\n"
                          "[Settings]\r\n"
                          "VersionCheck=0\r\n"
                          "Gamma=3\r\n"
                          "\r\n"
                          "[Plugin]\r\n"
                          "Key=value\r\n");
    TConversionOptions o;
    {
        TIniOptionStore ini(name);
        o.ReadFrom(ini, "/p", "/q");
    }
    EXPECT_EQ(o.RawDir, "/home/u/raw");
    EXPECT_EQ(o.gammaCombo, 3);
    EXPECT_FALSE(o.VersionCheck);
    o.gammaCombo = 2;
    o.TIFFDir = "/home/u/tiff";
    TIniOptionStore ini(name);
    o.WriteTo(ini);
    EXPECT_EQ(test::ReadFile(name),
              "; my settings\r\n"
              "[Directories]\r\n"
              "RAW=/home/u/raw\r\n"
              "Extra=kept\r\n"
              "DNGConverter=\r\n"
              "TIFF=/home/u/tiff\r\n"
              "DNG=/q\r\n"
              "\r\n"
              "[Settings]\r\n"
              "VersionCheck=0\r\n"
              "Gamma=2\r\n"
              "WB_Camera=1\r\nWB_Auto=1\r\nRotation=0\r\nColSpace=2\r\nQuality=3\r\nHighlights=0\r\nColMatrix=1\r\n"
              "Compression=0\r\nConversion=0\r\nJPEG=1\r\nOriginal=1\r\nDNG_Version=1\r\nCameraRaw=3\r\nmd5=0\r\n"
              "Details=1\r\nBrightness=0\r\nTIFF=1\r\nDNG=0\r\n"
              "\r\n"
              "[Plugin]\r\n"
              "Key=value\r\n");
    EXPECT_EQ(test::FolderNames(dir.Path()), (std::vector<std::string>{"raw.ini"}));
}

// A first start reads the defaults from nothing; the save creates the folder.
TEST(Options, FirstSaveCreatesTheFileInTheConfigFolder) {
    test::TempDir dir;
    const char* saved = std::getenv("XDG_CONFIG_HOME");
    std::string keep = saved ? saved : "";
    setenv("XDG_CONFIG_HOME", dir.Path().c_str(), 1);
    TConversionOptions o;
    TIniOptionStore first{std::string(kOptionsFileName)};
    o.ReadFrom(first, "/p", "/q");
    o.rotat_radio = 2;
    o.WriteTo(first);
    TConversionOptions back;
    TIniOptionStore again{std::string(kOptionsFileName)};
    back.ReadFrom(again, "/x", "/y");
    if (saved) setenv("XDG_CONFIG_HOME", keep.c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
    EXPECT_TRUE(test::ReadFile(dir / "tessarine/raw.ini").find("Rotation=2\n") != std::string::npos);
    EXPECT_EQ(back.rotat_radio, 2);
    EXPECT_EQ(back.RawDir, "/p");
}

// A save that cannot finish (a full disk, a read-only file) raises once and leaves
// every old value in place: never a file of old and new options mixed.
TEST(Options, AFailedSaveKeepsTheOldFileWhole) {
    test::SmallDisk disk(4);
    test::TempDir plain;
    struct Row {
        const char* what;
        bool smallDisk;
        mode_t mode;
        size_t rawDirLength; // a long folder needs the page the small disk lacks
        int error;
    };
    const Row rows[] = {{"read-only file", false, 0444, 4, EACCES}, {"full disk", true, 0644, 200, ENOSPC}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.smallDisk && !disk.Mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
        std::string name = (row.smallDisk ? disk.Path() : plain.Path()) + "/raw.ini";
        TConversionOptions old;
        {
            TIniOptionStore ini(name);
            old.ReadFrom(ini, "/p", "/q");
            old.WriteTo(ini);
        }
        // Two pages less a little; the changed options need one more.
        std::string text = test::ReadFile(name);
        text += "[Padding]\n; " + std::string(2 * test::SmallDisk::PageSize() - 40 - text.size(), 'x') + "\n";
        test::WriteFile(name, text);
        ASSERT_EQ(chmod(name.c_str(), row.mode), 0);

        TConversionOptions changed = old;
        changed.gammaCombo = 4;
        changed.RawDir = "/" + std::string(row.rawDirLength, 'r');
        int reports = 0;
        try {
            TIniOptionStore ini(name);
            changed.WriteTo(ini);
        } catch (const EIniFileWriteError& e) {
            ++reports;
            EXPECT_EQ(e.ErrorCode, row.error);
            EXPECT_EQ(e.Message, "Unable to write to " + name);
        }
        EXPECT_EQ(reports, 1);
        EXPECT_EQ(test::ReadFile(name), text);
        EXPECT_EQ(test::FolderNames(ExtractFileDir(name)), (std::vector<std::string>{"raw.ini"}));
        struct stat st;
        ASSERT_EQ(stat(name.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, row.mode);
    }
}

} // namespace
} // namespace tess
