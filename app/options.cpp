#include "app/options.h"

#include "platform/sys/inifiles.h"

#include <algorithm>
#include <filesystem>

namespace tess {

namespace {

// Factors in tenths for positions -5 .. 12; 13 .. 20 are the position itself.
constexpr std::array<int, 18> kFactorTenths = {2, 4, 6, 8, 9, 10, 11, 12, 14, 16, 18, 20, 25, 35, 60, 80, 100, 120};

int FactorTenths(int Position) {
    if (Position >= kBrightnessMin && Position <= 12)
        return kFactorTenths[static_cast<size_t>(Position - kBrightnessMin)];
    if (Position >= 13 && Position <= kBrightnessMax) return Position * 10;
    return 10;
}

bool ConverterFileExists(const std::string& Path) {
    std::error_code ec;
    return !Path.empty() && std::filesystem::is_regular_file(Path, ec);
}

constexpr const char* kDirs = "Directories";
constexpr const char* kSettings = "Settings";

} // namespace

float BrightnessFactorOf(int Position) { return static_cast<float>(FactorTenths(Position)) / 10.0f; }

std::string BrightnessFactorText(int Position) {
    int t = FactorTenths(Position);
    return std::to_string(t / 10) + "." + std::to_string(t % 10);
}

int ClampRadioIndex(int Index, int ItemCount) { return std::clamp(Index, -1, ItemCount - 1); }

int ComboIndex(int Index, int ItemCount) { return Index >= 0 && Index < ItemCount ? Index : -1; }

void TConversionOptions::TIFFCheckClick() {
    TIFFDirEnabled = TIFFCheck;
    BrightnessBarEnabled = TIFFCheck;
    gammaComboEnabled = TIFFCheck;
    HighlComboEnabled = TIFFCheck;
    GammaGroupEnabled = TIFFCheck;
    GroupsTransparent = TIFFCheck;
}

void TConversionOptions::bit_radioClick() {
    bool on = bit_radio != 1;
    BrightnessBarEnabled = on;
    HighlComboEnabled = on;
    GammaGroupEnabled = on;
    GroupsTransparent = on;
    GroupsGrey = !on;
}

void TConversionOptions::DNGCheckClick(bool ConverterExists) {
    if (!(DNGCheck && ConverterExists)) DNGCheck = false;
    DNGDirEnabled = DNGCheck;
}

void TConversionOptions::BrightnessBarChange() { BrightnessFactor = BrightnessFactorOf(BrightnessPosition); }

void TConversionOptions::SetBitRadio(int Index) {
    Index = ClampRadioIndex(Index, static_cast<int>(kBitDepthItems.size()));
    if (Index == bit_radio) return;
    bit_radio = Index;
    bit_radioClick();
}

void TConversionOptions::Reset(bool ConverterExists) {
    TIFFCheck = true;
    TIFFCheckClick();
    DNGCheck = true;
    DNGCheckClick(ConverterExists);
    if (BrightnessPosition != 0) {
        BrightnessPosition = 0;
        BrightnessBarChange();
    }
    WB_cam = true;
    WB_auto = false;
    SetBitRadio(0);
    rotat_radio = 0;
    colspace_radio = 2;
    quality_radio = 3;
    gammaCombo = 1;
    HighlCombo = 0;
    ColMatrixCheck = false;
    compression_radio = 0;
    conversion_radio = 0;
    JPEG_radio = 1;
    original_check = true;
    BackCombo = 1;
    CamRawCombo = 3;
    md5Check = false;
    detailsCheck = true;
}

void TConversionOptions::ReadFrom(TOptionStore& Ini, const std::string& PicturesDir, const std::string& DocumentsDir) {
    auto flag = [&](const char* key, int def) { return Ini.ReadInteger(kSettings, key, def) == 1; };
    auto radio = [&](const char* key, int def, size_t count) {
        return ClampRadioIndex(Ini.ReadInteger(kSettings, key, def), static_cast<int>(count));
    };
    auto combo = [&](const char* key, int def, size_t count) {
        return ComboIndex(Ini.ReadInteger(kSettings, key, def), static_cast<int>(count));
    };

    RawDir = Ini.ReadString(kDirs, "RAW", PicturesDir);
    TIFFDir = Ini.ReadString(kDirs, "TIFF", DocumentsDir);
    DNGDir = Ini.ReadString(kDirs, "DNG", DocumentsDir);
    md5Check = flag("md5", 0);
    rotat_radio = radio("Rotation", 0, kRotationItems.size());
    colspace_radio = radio("ColSpace", 2, kColourSpaceItems.size());
    quality_radio = radio("Quality", 3, kQualityItems.size());
    HighlCombo = combo("Highlights", 0, kHighlightItems.size());
    gammaCombo = combo("Gamma", 1, kGammaItems.size());
    ColMatrixCheck = flag("ColMatrix", 1);
    compression_radio = radio("Compression", 0, kCompressionItems.size());
    conversion_radio = radio("Conversion", 0, kConversionItems.size());
    JPEG_radio = radio("JPEG", 1, kJPEGItems.size());
    original_check = flag("Original", 1);
    BackCombo = combo("DNG_Version", 1, kBackItems.size());
    CamRawCombo = combo("CameraRaw", 3, kCamRawItems.size());
    detailsCheck = flag("Details", 1);
    WB_cam = flag("WB_Camera", 1);
    WB_auto = flag("WB_Auto", 1);
    SavedBrightness = Ini.ReadInteger(kSettings, "Brightness", 1);
    TIFFCheck = flag("TIFF", 1);
    TIFFCheckClick();
    DNGCheck = flag("DNG", 1);
    DNGConverterPath = Ini.ReadString(kDirs, "DNGConverter", "");
    VersionCheck = flag("VersionCheck", 1);
    DNGCheckClick(ConverterFileExists(DNGConverterPath));
}

void TConversionOptions::WriteTo(TOptionStore& Ini) const {
    auto put = [&](const char* key, int value) { Ini.WriteInteger(kSettings, key, value); };
    Ini.WriteString(kDirs, "DNGConverter", DNGConverterPath);
    Ini.WriteString(kDirs, "RAW", RawDir);
    Ini.WriteString(kDirs, "TIFF", TIFFDir);
    Ini.WriteString(kDirs, "DNG", DNGDir);
    put("Gamma", gammaCombo);
    put("WB_Camera", WB_cam);
    put("WB_Auto", WB_auto);
    put("Rotation", rotat_radio);
    put("ColSpace", colspace_radio);
    put("Quality", quality_radio);
    put("Highlights", HighlCombo);
    put("ColMatrix", ColMatrixCheck);
    put("Compression", compression_radio);
    put("Conversion", conversion_radio);
    put("JPEG", JPEG_radio);
    put("Original", original_check);
    put("DNG_Version", BackCombo);
    put("CameraRaw", CamRawCombo);
    put("md5", md5Check);
    put("Details", detailsCheck);
    put("Brightness", BrightnessPosition);
    put("TIFF", TIFFCheck);
    put("DNG", DNGCheck);
    Ini.UpdateFile();
}

TIniOptionStore::TIniOptionStore(const std::string& FileName) : FIni(std::make_unique<TMemIniFile>(FileName)) {}

TIniOptionStore::~TIniOptionStore() = default;

std::string TIniOptionStore::ReadString(const std::string& Section, const std::string& Key,
                                        const std::string& Default) {
    return FIni->ReadString(Section, Key, Default);
}

int TIniOptionStore::ReadInteger(const std::string& Section, const std::string& Key, int Default) {
    return FIni->ReadInteger(Section, Key, Default);
}

void TIniOptionStore::WriteString(const std::string& Section, const std::string& Key, const std::string& Value) {
    FIni->WriteString(Section, Key, Value);
}

void TIniOptionStore::WriteInteger(const std::string& Section, const std::string& Key, int Value) {
    FIni->WriteInteger(Section, Key, Value);
}

void TIniOptionStore::UpdateFile() { FIni->UpdateFile(); }

} // namespace tess
