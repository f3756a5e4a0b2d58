#pragma once
// The command lines of the two converters, built from the conversion options.
// Each option part is empty or begins with one blank, so the parts join without
// separators; on the command line they are separate arguments.

#include "platform/kernel/process.h" // process-creation flags of the converter runs

#include <cstdint>
#include <string>
#include <vector>

namespace tess {

struct TConversionOptions;

// The TIFF converter's name in the program's folder.
inline constexpr const char* kDcrawName = "dcraw";

// Quotes a word for the POSIX shell: between single quotes, with each single
// quote written as '\''. Every character, a newline too, stays literal.
std::string QuoteForSh(const std::string& Word);

// A command as its argument vector and as one line of sh text.
struct TCommandLine {
    std::vector<std::string> Argv;
    // Per argument: true for the program and the names, which the text always
    // quotes; the option flags are our own words and stay bare.
    std::vector<bool> IsName;

    void AddFlag(const std::string& Flag) { Argv.push_back(Flag), IsName.push_back(false); }
    void AddName(const std::string& Name) { Argv.push_back(Name), IsName.push_back(true); }
    // A file or folder argument: a relative one that starts with "-" goes as
    // "./-v.cr2", so the program cannot take it for an option.
    void AddPath(const std::string& Path) { AddName(Path.starts_with('-') ? "./" + Path : Path); }
    std::string ShellText() const;
};

// Text of a highlight choice the TIFF converter cannot take, or empty. The
// last two items of the highlight combo have no converter value, and a run
// refuses them instead of quietly converting with another mode.
std::string UnsupportedOption(const TConversionOptions& Options);

// The option parts of both converters and the creation flags, as the main window
// keeps them between files. A converter's parts are recomputed only while its
// conversion is on; the other's keep their last values.
struct TConverterParameters {
    uint32_t CreationFlags = 0;

    // TIFF converter parts.
    std::string WhiteBalance, Brightness, Rotation, BitDepth, Quality, ColourSpace, Gamma, Highlights, ColourMatrix;
    // DNG converter parts.
    std::string Compression, Linear, EmbedOriginal, EmbeddedPreview, CameraRawCompatibility, BackwardCompatibility;

    // Fills the flags and the parts from the options; the brightness factor is
    // recomputed first while the brightness bar is enabled. Raises EConvertError
    // for an option the converter cannot take (UnsupportedOption).
    void LoadParameters(TConversionOptions& Options);

    // ExeDir ends with "/"; RawPath is the RAW file's full path (a relative path
    // is passed safely, but is resolved by the converter's current folder).
    TCommandLine DcrawCommand(const std::string& ExeDir, const std::string& RawPath) const;
    TCommandLine DNGCommand(const std::string& DNGConverterPath, const std::string& DNGDir,
                            const std::string& RawPath) const;
};

} // namespace tess
