#include "app/commandlines.h"

#include "app/options.h"
#include "platform/sys/exception.h"

#include <array>
#include <initializer_list>
#include <sstream>

namespace tess {

namespace {

// Option texts per index; the last entry is the text for any other index.
constexpr std::array<const char*, 5> kRotationFlags = {"", " -t 6", " -t 3", " -t 5", ""};
constexpr std::array<const char*, 4> kQualityFlags = {" -q 0", " -q 1", " -q 2", " -q 3"};
constexpr std::array<const char*, 8> kColourSpaceFlags = {" -o 0", " -o 1", " -o 2",     " -o 3",
                                                          " -o 4", " -o 5", " -p embed", " -o 2"};
constexpr std::array<const char*, 6> kGammaFlags = {" -g 1 1",       " -g 2.2 0",     " -g 1.8 0",
                                                    " -g 2.4 12.92", " -g 2.222 4.5", " -g 2.2 0"};
constexpr std::array<const char*, 11> kHighlightFlags = {" -H 0", " -H 1", " -H 2", " -H 3", " -H 4", " -H 5",
                                                         " -H 6", " -H 7", " -H 8", " -H 9", " -H 0"};
constexpr std::array<const char*, 4> kPreviewFlags = {" -p0", " -p1", " -p2", " -p1"};
constexpr std::array<const char*, 4> kCameraRawFlags = {" -cr2.4", " -cr4.1", " -cr4.6", " -cr5.4"};

// The highlight modes the converter takes: indexes 0 .. 9.
constexpr int kHighlightModes = 10;

template <size_t N>
const char* Pick(const std::array<const char*, N>& Table, int Index) {
    return Index >= 0 && static_cast<size_t>(Index) < N - 1 ? Table[static_cast<size_t>(Index)] : Table[N - 1];
}

// Splits the flag parts, which hold only our own flag texts, into arguments.
void AppendParts(TCommandLine& Line, std::initializer_list<const std::string*> Parts) {
    for (const std::string* part : Parts) {
        std::istringstream words(*part);
        std::string w;
        while (words >> w) Line.AddFlag(w);
    }
}

} // namespace

std::string QuoteForSh(const std::string& Word) {
    std::string q = "'";
    for (char c : Word) {
        if (c == '\'') q += "'\\''";
        else q += c;
    }
    return q + "'";
}

std::string TCommandLine::ShellText() const {
    std::string s;
    for (size_t i = 0; i < Argv.size(); ++i) {
        if (i) s += ' ';
        s += i < IsName.size() && !IsName[i] ? Argv[i] : QuoteForSh(Argv[i]);
    }
    return s;
}

std::string UnsupportedOption(const TConversionOptions& Options) {
    if (Options.TIFFDirEnabled && Options.HighlComboEnabled && Options.HighlCombo >= kHighlightModes &&
        Options.HighlCombo < static_cast<int>(kHighlightItems.size()))
        return "The highlights recovery \"" + std::string(kHighlightItems[static_cast<size_t>(Options.HighlCombo)]) +
               "\" cannot be passed to the TIFF converter. Please choose \"Clip All\" to \"Rebuild 7\".";
    return {};
}

void TConverterParameters::LoadParameters(TConversionOptions& Options) {
    CreationFlags = Options.detailsCheck ? NORMAL_PRIORITY_CLASS | CREATE_NEW_PROCESS_GROUP
                                         : NORMAL_PRIORITY_CLASS | CREATE_NEW_PROCESS_GROUP | CREATE_NO_WINDOW;
    if (Options.TIFFDirEnabled) {
        std::string unsupported = UnsupportedOption(Options);
        if (!unsupported.empty()) throw EConvertError(unsupported);
        if (Options.BrightnessBarEnabled) Options.BrightnessBarChange();

        WhiteBalance.clear();
        if (Options.WB_cam) WhiteBalance += " -w";
        if (Options.WB_auto) WhiteBalance += " -a";
        // 1.0 is the converter's own default, so it adds no flag.
        std::string factor = BrightnessFactorText(Options.BrightnessPosition);
        Brightness = Options.BrightnessBarEnabled && factor != "1.0" ? " -b " + factor : "";
        Rotation = Pick(kRotationFlags, Options.rotat_radio);
        BitDepth = Options.bit_radio == 1 ? " -4" : "";
        Quality = Options.quality_radio >= 0 && Options.quality_radio <= 2
                      ? kQualityFlags[static_cast<size_t>(Options.quality_radio)]
                      : kQualityFlags[3];
        ColourSpace = Pick(kColourSpaceFlags, Options.colspace_radio);
        Gamma = Options.gammaComboEnabled ? Pick(kGammaFlags, Options.gammaCombo) : "";
        Highlights = Options.HighlComboEnabled ? Pick(kHighlightFlags, Options.HighlCombo) : "";
        ColourMatrix = Options.ColMatrixCheck ? " +M" : " -M";
    }
    if (Options.DNGDirEnabled) {
        Compression = Options.compression_radio == 1 ? " -c" : " -u";
        Linear = Options.conversion_radio == 1 ? " -l" : "";
        EmbedOriginal = Options.original_check ? " -e" : "";
        EmbeddedPreview = Pick(kPreviewFlags, Options.JPEG_radio);
        CameraRawCompatibility = Pick(kCameraRawFlags, Options.CamRawCombo);
        BackwardCompatibility = Options.BackCombo == 0 ? " -dng1.1" : " -dng1.3";
    }
}

TCommandLine TConverterParameters::DcrawCommand(const std::string& ExeDir, const std::string& RawPath) const {
    TCommandLine c;
    c.AddName(ExeDir + kDcrawName);
    c.AddFlag("-v");
    // Brightness sits between white balance and quality.
    AppendParts(c, {&BitDepth, &ColourSpace, &WhiteBalance, &Brightness, &Quality, &Rotation, &Gamma, &Highlights,
                    &ColourMatrix});
    c.AddFlag("-T");
    c.AddPath(RawPath);
    return c;
}

TCommandLine TConverterParameters::DNGCommand(const std::string& DNGConverterPath, const std::string& DNGDir,
                                              const std::string& RawPath) const {
    TCommandLine c;
    c.AddName(DNGConverterPath);
    AppendParts(
        c, {&Compression, &Linear, &EmbedOriginal, &EmbeddedPreview, &CameraRawCompatibility, &BackwardCompatibility});
    c.AddFlag("-d");
    c.AddPath(DNGDir);
    c.AddPath(RawPath);
    return c;
}

} // namespace tess
