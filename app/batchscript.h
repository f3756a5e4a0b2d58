#pragma once
// The per-step scripts of a conversion run. They are POSIX sh scripts run by
// /bin/sh; every name in them is quoted for sh, and a failing converter or copy
// ends the script with a non-zero status.

#include <string>

namespace tess {

struct TCommandLine;

// The script's name in the working folder.
inline constexpr const char* kScriptName = "proc.bat";

// The file the TIFF converter writes beside the RAW file.
std::string IntermediateTIFFPath(const std::string& RawPath);

// Announces the file, runs the converter, copies its TIFF to CopyPath and
// removes the one beside the RAW file. CopyPath is a temporary name beside the
// output, which the run gives the output's name once the script ended well, so
// that no part of a copy ever shows under that name. The copy fails rather
// than write into a file at CopyPath; the removal trusts the caller to have
// made sure that nothing was at the converter's path before the script ran.
std::string TIFFScript(const TCommandLine& Dcraw, const std::string& RawPath, const std::string& CopyPath);
// Announces the file and runs the DNG converter, which writes into its own folder.
std::string DNGScript(const TCommandLine& DNGConverter, const std::string& RawPath);

// Creates or replaces the script (private to the user); raises EInOutError.
void WriteScript(const std::string& Path, const std::string& Text);

} // namespace tess
