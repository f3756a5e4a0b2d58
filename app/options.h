#pragma once
// The conversion options as the main window holds them: one field per option
// control, plus the enabled states that the window's rules give the controls the
// command lines read. The window binds its controls to this record; the
// conversion reads it alone, so it can be driven and tested without a window.
// The options are saved as one set: the store takes every value, then writes the
// file once, so a failed save leaves the old file whole and raises once.

#include <array>
#include <memory>
#include <string>
#include <string_view>

namespace tess {

class TMemIniFile;

// Item texts of the option controls, in the order the indexes count.
inline constexpr std::array<std::string_view, 4> kRotationItems = {"0 deg", "90 deg CW", "180 deg", "90 deg CCW"};
inline constexpr std::array<std::string_view, 2> kBitDepthItems = {"24 bit (with gamma)", "48 bit (linear)"};
inline constexpr std::array<std::string_view, 4> kQualityItems = {"Good", "Medium", "Very Good", "Excellent"};
inline constexpr std::array<std::string_view, 7> kColourSpaceItems = {
    "Raw Color", "sRGB", "AdobeRGB 1998", "WideGamut RGB", "ProPhoto RGB", "XYZ", "Camera"};
inline constexpr std::array<std::string_view, 5> kGammaItems = {"1.0 (linear)", "2.2 (Adobe RGB)", "1.8 (ProPhoto)",
                                                                "2.4 (sRGB)", "2.222 (BT.709)"};
inline constexpr std::array<std::string_view, 12> kHighlightItems = {
    "Clip All",  "Leave Unclipped", "Blend",     "Rebuild 1", "Rebuild 2", "Rebuild 3",
    "Rebuild 4", "Rebuild 5",       "Rebuild 6", "Rebuild 7", "Rebuild 8", "Rebuild 9"};
inline constexpr std::array<std::string_view, 2> kCompressionItems = {"Uncompressed", "Lossless Compression"};
inline constexpr std::array<std::string_view, 2> kConversionItems = {"Preserve RAW Data", "Linear"};
inline constexpr std::array<std::string_view, 3> kJPEGItems = {"No JPEG", "Medium Size", "Full Size"};
inline constexpr std::array<std::string_view, 4> kCamRawItems = {"ver. 2.4 and later", "ver.4.1 and later",
                                                                 "ver. 4.6 and later", "ver. 5.4 and later"};
inline constexpr std::array<std::string_view, 2> kBackItems = {"ver. 1.1", "ver. 1.3"};

// Brightness bar range and the factor a position selects (1.0 outside the table).
inline constexpr int kBrightnessMin = -5;
inline constexpr int kBrightnessMax = 20;
float BrightnessFactorOf(int Position);
// The factor as text with one decimal and "." as separator, whatever the locale:
// "0.2", "1.0", "12.0".
std::string BrightnessFactorText(int Position);

// A radio group keeps its index within its items (-1 = none chosen).
int ClampRadioIndex(int Index, int ItemCount);
// A look-up combo shows no selection for an index outside its items.
int ComboIndex(int Index, int ItemCount);

// What the options read from and write to: the program's ini file. Booleans are
// integers, true only when the stored number is 1.
class TOptionStore {
public:
    virtual ~TOptionStore() = default;
    virtual std::string ReadString(const std::string& Section, const std::string& Key, const std::string& Default) = 0;
    // A missing or non-numeric value yields Default.
    virtual int ReadInteger(const std::string& Section, const std::string& Key, int Default) = 0;
    virtual void WriteString(const std::string& Section, const std::string& Key, const std::string& Value) = 0;
    virtual void WriteInteger(const std::string& Section, const std::string& Key, int Value) = 0;
    // Puts everything written so far on disk at once; raises EIniFileException
    // (and the file stays as it was) when it cannot.
    virtual void UpdateFile() = 0;
};

// The store over an ini file (a bare name lives in the configuration folder):
// the file is read once when the store is made and written once by UpdateFile,
// keeping whatever else it holds. A read-only or unreadable file is never
// replaced.
class TIniOptionStore : public TOptionStore {
public:
    explicit TIniOptionStore(const std::string& FileName);
    ~TIniOptionStore() override;
    std::string ReadString(const std::string& Section, const std::string& Key, const std::string& Default) override;
    int ReadInteger(const std::string& Section, const std::string& Key, int Default) override;
    void WriteString(const std::string& Section, const std::string& Key, const std::string& Value) override;
    void WriteInteger(const std::string& Section, const std::string& Key, int Value) override;
    void UpdateFile() override;

private:
    std::unique_ptr<TMemIniFile> FIni;
};

// The program's options file, in the configuration folder.
inline constexpr std::string_view kOptionsFileName = "raw.ini";

struct TConversionOptions {
    // Folders and the DNG converter.
    std::string RawDir;  // the file list's folder
    std::string TIFFDir; // TIFF output folder
    std::string DNGDir;  // DNG output folder
    std::string DNGConverterPath;

    // TIFF panel. Combo indexes are -1 while nothing is selected.
    bool TIFFCheck = true;
    int BrightnessPosition = 0;
    int SavedBrightness = 0;
    float BrightnessFactor = 1.0f;
    bool WB_cam = true;
    bool WB_auto = false;
    int rotat_radio = 0;
    int bit_radio = 0;
    int quality_radio = 3;
    int colspace_radio = 2;
    int gammaCombo = -1;
    int HighlCombo = -1;
    bool ColMatrixCheck = false;

    // DNG panel.
    bool DNGCheck = true;
    int compression_radio = 0;
    int conversion_radio = 0;
    int JPEG_radio = 1;
    bool original_check = true;
    int CamRawCombo = -1;
    int BackCombo = -1;

    // Run options.
    bool md5Check = false;
    bool detailsCheck = false;
    bool VersionCheck = true;

    // Enabled states set by the rules below; the command lines read them.
    bool TIFFDirEnabled = true;
    bool BrightnessBarEnabled = true;
    bool gammaComboEnabled = true;
    bool HighlComboEnabled = true;
    bool DNGDirEnabled = true;
    // The look of the option groups, each rule setting its own part: the
    // Gamma group's enabled state, whether the Brightness, Gamma and Highlights
    // groups let the panel through, and whether the bit depth greyed the Gamma
    // and Highlights groups (light blue otherwise).
    bool GammaGroupEnabled = true;
    bool GroupsTransparent = true;
    bool GroupsGrey = false;

    // The TIFF panel follows TIFFCheck; the bit depth is not consulted, so
    // re-checking TIFF enables the brightness, gamma and highlight controls and
    // groups even at 48 bit. The groups' colours stay as they are.
    void TIFFCheckClick();
    // 48 bit disables brightness, highlights and the Gamma group (the gamma
    // combo keeps its state), greys the Gamma and Highlights groups and makes
    // all three groups opaque; 24 bit undoes it.
    void bit_radioClick();
    // The DNG panel is enabled only while DNGCheck is on and the converter
    // exists; otherwise DNGCheck is cleared.
    void DNGCheckClick(bool ConverterExists);
    // Recomputes BrightnessFactor from the bar position.
    void BrightnessBarChange();
    // The index setters the window's radio groups and combos behave like: a radio
    // group clamps and runs its click rule when the index changes.
    void SetBitRadio(int Index);

    // "Restore Defaults" after the user confirmed.
    void Reset(bool ConverterExists);

    // Reads raw.ini the way the main window's creation does (without moving the
    // brightness bar) and applies the TIFF and DNG rules. PicturesDir and
    // DocumentsDir are the defaults of the folders.
    void ReadFrom(TOptionStore& Ini, const std::string& PicturesDir, const std::string& DocumentsDir);
    // Writes what the main window writes when it closes (VersionCheck is the
    // settings window's), then updates the file once. A failure raises one
    // EIniFileException from that update; the file keeps all its old values.
    void WriteTo(TOptionStore& Ini) const;
};

} // namespace tess
