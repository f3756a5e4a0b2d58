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

// The statuses the TIFF script ends with when it refuses to go on: the RAW
// folder at its path is no longer the one the step began with (nothing ran),
// or the converter's file is not a plain file of its own (nothing copied or
// removed).
inline constexpr int kFolderReplacedStatus = 120;
inline constexpr int kNotConvertersFileStatus = 121;

// Enters the RAW file's folder, once and only while it is still the folder
// FolderId ("device:inode") names, announces the file, runs the converter
// (which the caller names the RAW file for relative to that folder), copies
// its TIFF to CopyPath and removes the one beside the RAW file. Everything
// beside the RAW file is named relative to the folder, so a folder moved or
// renamed meanwhile is followed rather than reached again by its old name.
// The converter's file is copied and removed only when it is a plain file of
// one name, never a link to another file (the RAW file among them). CopyPath
// is a temporary name beside the output, which the run gives the output's
// name once the script ended well, so that no part of a copy ever shows under
// that name. The copy fails rather than write into a file at CopyPath; the
// removal trusts the caller to have made sure that nothing was at the
// converter's path before the script ran.
std::string TIFFScript(const TCommandLine& Dcraw, const std::string& RawPath, const std::string& CopyPath,
                       const std::string& FolderId);
// The RAW file as the TIFF converter is given it: relative to its folder.
std::string RawNameInItsFolder(const std::string& RawPath);
// A folder as the TIFF script names it, "device:inode"; FolderId reaches it by
// its path (empty when it cannot).
std::string FolderIdText(unsigned long long Dev, unsigned long long Ino);
std::string FolderId(const std::string& Folder);
// Announces the file and runs the DNG converter, which writes into its own folder.
std::string DNGScript(const TCommandLine& DNGConverter, const std::string& RawPath);

// Creates or replaces the script (private to the user); raises EInOutError.
void WriteScript(const std::string& Path, const std::string& Text);

} // namespace tess
