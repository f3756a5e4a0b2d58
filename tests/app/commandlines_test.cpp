#include "app/commandlines.h"

#include "app/options.h"
#include "platform/sys/exception.h"

#include <functional>
#include <gtest/gtest.h>

namespace tess {
namespace {

// The options after "Restore Defaults" with the DNG converter present.
TConversionOptions ResetOptions() {
    TConversionOptions o;
    o.Reset(true);
    o.detailsCheck = false;
    return o;
}

struct LineCase {
    const char* Name;
    std::function<void(TConversionOptions&)> Change;
    const char* Dcraw; // expected sh text of the TIFF converter
    const char* DNG;   // expected sh text of the DNG converter
};

const char* kResetDcraw = "'/opt/tess/dcraw' -v -o 2 -w -q 3 -g 2.2 0 -H 0 -M -T '/raw/a.cr2'";
const char* kResetDNG = "'/opt/dng/DNG Converter' -u -e -p1 -cr5.4 -dng1.3 -d '/out' '/raw/a.cr2'";

TEST(CommandLines, OptionStatesGiveExactLines) {
    const LineCase cases[] = {
        {"reset values", [](TConversionOptions&) {}, kResetDcraw, kResetDNG},
        {"48 bit: linear flag, no highlights, gamma kept", [](TConversionOptions& o) { o.SetBitRadio(1); },
         "'/opt/tess/dcraw' -v -4 -o 2 -w -q 3 -g 2.2 0 -M -T '/raw/a.cr2'", kResetDNG},
        {"no white balance", [](TConversionOptions& o) { o.WB_cam = false; },
         "'/opt/tess/dcraw' -v -o 2 -q 3 -g 2.2 0 -H 0 -M -T '/raw/a.cr2'", kResetDNG},
        {"auto white balance only", [](TConversionOptions& o) { o.WB_cam = false, o.WB_auto = true; },
         "'/opt/tess/dcraw' -v -o 2 -a -q 3 -g 2.2 0 -H 0 -M -T '/raw/a.cr2'", kResetDNG},
        {"both white balances, brightness 1.4",
         [](TConversionOptions& o) { o.WB_auto = true, o.BrightnessPosition = 3; },
         "'/opt/tess/dcraw' -v -o 2 -w -a -b 1.4 -q 3 -g 2.2 0 -H 0 -M -T '/raw/a.cr2'", kResetDNG},
        {"darkest and brightest positions", [](TConversionOptions& o) { o.BrightnessPosition = -5; },
         "'/opt/tess/dcraw' -v -o 2 -w -b 0.2 -q 3 -g 2.2 0 -H 0 -M -T '/raw/a.cr2'", kResetDNG},
        {"position above the table", [](TConversionOptions& o) { o.BrightnessPosition = 17; },
         "'/opt/tess/dcraw' -v -o 2 -w -b 17.0 -q 3 -g 2.2 0 -H 0 -M -T '/raw/a.cr2'", kResetDNG},
        {"camera colour space, rotation, quality, gamma, highlights, matrix",
         [](TConversionOptions& o) {
             o.colspace_radio = 6, o.rotat_radio = 1, o.quality_radio = 0, o.gammaCombo = 3, o.HighlCombo = 9;
             o.ColMatrixCheck = true;
         },
         "'/opt/tess/dcraw' -v -p embed -w -q 0 -t 6 -g 2.4 12.92 -H 9 +M -T '/raw/a.cr2'", kResetDNG},
        {"other choices",
         [](TConversionOptions& o) {
             o.colspace_radio = 5, o.rotat_radio = 3, o.quality_radio = 2, o.gammaCombo = 4, o.HighlCombo = 2;
         },
         "'/opt/tess/dcraw' -v -o 5 -w -q 2 -t 5 -g 2.222 4.5 -H 2 -M -T '/raw/a.cr2'", kResetDNG},
        {"nothing selected gives the defaults",
         [](TConversionOptions& o) {
             o.colspace_radio = -1, o.rotat_radio = 2, o.quality_radio = -1, o.gammaCombo = -1, o.HighlCombo = -1;
         },
         "'/opt/tess/dcraw' -v -o 2 -w -q 3 -t 3 -g 2.2 0 -H 0 -M -T '/raw/a.cr2'", kResetDNG},
        {"linear gamma, quality 1, raw colour",
         [](TConversionOptions& o) { o.gammaCombo = 0, o.quality_radio = 1, o.colspace_radio = 0; },
         "'/opt/tess/dcraw' -v -o 0 -w -q 1 -g 1 1 -H 0 -M -T '/raw/a.cr2'", kResetDNG},
        {"DNG choices",
         [](TConversionOptions& o) {
             o.compression_radio = 1, o.conversion_radio = 1, o.original_check = false, o.JPEG_radio = 0;
             o.CamRawCombo = 0, o.BackCombo = 0;
         },
         kResetDcraw, "'/opt/dng/DNG Converter' -c -l -p0 -cr2.4 -dng1.1 -d '/out' '/raw/a.cr2'"},
        {"other DNG choices", [](TConversionOptions& o) { o.JPEG_radio = 2, o.CamRawCombo = 1, o.BackCombo = -1; },
         kResetDcraw, "'/opt/dng/DNG Converter' -u -e -p2 -cr4.1 -dng1.3 -d '/out' '/raw/a.cr2'"},
        {"compatibility 4.6, no preview choice", [](TConversionOptions& o) { o.JPEG_radio = -1, o.CamRawCombo = 2; },
         kResetDcraw, "'/opt/dng/DNG Converter' -u -e -p1 -cr4.6 -dng1.3 -d '/out' '/raw/a.cr2'"},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TConversionOptions o = ResetOptions();
        c.Change(o);
        TConverterParameters p;
        p.LoadParameters(o);
        EXPECT_EQ(p.DcrawCommand("/opt/tess/", "/raw/a.cr2").ShellText(), c.Dcraw);
        EXPECT_EQ(p.DNGCommand("/opt/dng/DNG Converter", "/out", "/raw/a.cr2").ShellText(), c.DNG);
    }
}

TEST(CommandLines, ArgumentVectorsKeepNamesWhole) {
    TConversionOptions o = ResetOptions();
    TConverterParameters p;
    p.LoadParameters(o);
    std::string raw = "/raw/it's a $(x) `y`;\n&.cr2";
    TCommandLine c = p.DcrawCommand("/my app/", raw);
    std::vector<std::string> want = {"/my app/dcraw", "-v", "-o", "2", "-w", "-q", "3", "-g",
                                     "2.2",           "0",  "-H", "0", "-M", "-T", raw};
    EXPECT_EQ(c.Argv, want);
    EXPECT_EQ(c.ShellText(), "'/my app/dcraw' -v -o 2 -w -q 3 -g 2.2 0 -H 0 -M -T '/raw/it'\\''s a $(x) `y`;\n&.cr2'");
}

TEST(CommandLines, NamesNeverPassForOptions) {
    TConversionOptions o = ResetOptions();
    TConverterParameters p;
    p.LoadParameters(o);
    EXPECT_EQ(p.DcrawCommand("/opt/tess/", "-v.cr2").Argv.back(), "./-v.cr2");
    EXPECT_EQ(p.DcrawCommand("/opt/tess/", "/raw/-v.cr2").Argv.back(), "/raw/-v.cr2");
    std::vector<std::string> dng = p.DNGCommand("/opt/dng/conv", "-out", "-v.cr2").Argv;
    EXPECT_EQ(std::vector<std::string>(dng.end() - 3, dng.end()),
              std::vector<std::string>({"-d", "./-out", "./-v.cr2"}));
}

TEST(CommandLines, CreationFlagsFollowDetails) {
    TConversionOptions o = ResetOptions();
    TConverterParameters p;
    o.detailsCheck = true;
    p.LoadParameters(o);
    EXPECT_EQ(p.CreationFlags, 0x220u);
    o.detailsCheck = false;
    p.LoadParameters(o);
    EXPECT_EQ(p.CreationFlags, 0x08000220u);
}

TEST(CommandLines, PartsOfASwitchedOffConversionKeepTheirValues) {
    TConversionOptions o = ResetOptions();
    TConverterParameters p;
    p.LoadParameters(o);
    o.TIFFCheck = false;
    o.TIFFCheckClick();
    o.rotat_radio = 1;
    o.DNGCheck = false;
    o.DNGCheckClick(true);
    o.compression_radio = 1;
    p.LoadParameters(o);
    EXPECT_EQ(p.Rotation, "");
    EXPECT_EQ(p.Compression, " -u");
    EXPECT_EQ(p.DcrawCommand("/opt/tess/", "/raw/a.cr2").ShellText(), kResetDcraw);
}

TEST(CommandLines, HighlightModesWithoutConverterValueAreRefused) {
    for (int index : {10, 11}) {
        TConversionOptions o = ResetOptions();
        o.HighlCombo = index;
        EXPECT_NE(UnsupportedOption(o).find(index == 10 ? "Rebuild 8" : "Rebuild 9"), std::string::npos);
        TConverterParameters p;
        EXPECT_THROW(p.LoadParameters(o), EConvertError);
        // At 48 bit the highlights part is not built, so nothing stands in the way.
        o.SetBitRadio(1);
        EXPECT_EQ(UnsupportedOption(o), "");
        EXPECT_NO_THROW(p.LoadParameters(o));
    }
}

} // namespace
} // namespace tess
