#include "app/options.h"

#include "tests/support/testsupport.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <map>

namespace tess {
namespace {

// An ini file in memory; non-numeric integers read as their default.
class TMemoryStore : public TOptionStore {
public:
    std::map<std::pair<std::string, std::string>, std::string> Values;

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
    void WriteString(const std::string& S, const std::string& K, const std::string& V) override { Values[{S, K}] = V; }
    void WriteInteger(const std::string& S, const std::string& K, int V) override {
        Values[{S, K}] = std::to_string(V);
    }
};

TEST(Options, BrightnessFactors) {
    const char* texts[] = {"0.2", "0.4", "0.6", "0.8", "0.9", "1.0", "1.1", "1.2", "1.4", "1.6", "1.8", "2.0", "2.5",
                           "3.5", "6.0", "8.0", "10.0", "12.0", "13.0", "14.0", "15.0", "16.0", "17.0", "18.0",
                           "19.0", "20.0"};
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
    // Re-checking TIFF enables them again although 48 bit stays selected.
    o.TIFFCheck = false;
    o.TIFFCheckClick();
    o.TIFFCheck = true;
    o.TIFFCheckClick();
    EXPECT_TRUE(o.BrightnessBarEnabled);
    EXPECT_TRUE(o.HighlComboEnabled);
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

} // namespace
} // namespace tess
