#pragma once
// MD5 checksum files beside the conversion outputs: two comment lines, an empty
// line and the digest line, which md5sum -c verifies.

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace tess {

class TDG_hash;

// The output's name for a RAW file: its name with the extension ".DNG" for kind
// "DNG" and ".TIF" for any other kind.
std::string ChecksumOutputName(const std::string& Kind, const std::string& RawPath);

// The output file in Folder: Name itself, else the one file whose name equals
// Name in another letter case. Empty when there is none or more than one.
std::string FindOutput(const std::string& Folder, const std::string& Name);
// Every file in Folder whose name equals Name in any letter case, the exact
// one first.
std::vector<std::string> OutputFiles(const std::string& Folder, const std::string& Name);
// Names in the open folder Dir equal to Name in any letter case, the exact one
// first; none when Dir is not an open folder.
std::vector<std::string> CaseVariantsAt(int Dir, const std::string& Name);

// Feeds an initialised hash everything Read delivers until it reports the end
// (0), however much that is; false when Read reports an error (negative).
bool HashAll(TDG_hash& Hash, const std::function<int64_t(void* Buffer, int64_t Count)>& Read);
// The same over a whole file; false when it cannot be opened or read.
bool HashFile(TDG_hash& Hash, const std::string& Path);

// "# Generated " and the date and time in the user's short date and long time
// formats.
std::string GeneratedLine(std::time_t When);

// The checksum file's text for the output M of the RAW file in OutputFolder;
// false when the output cannot be found or read.
bool ChecksumText(const std::string& Kind, const std::string& RawPath, const std::string& OutputFolder,
                  std::time_t When, std::string& Text);

// Writes Folder/M.md5 for the output M of the RAW file, replacing an older one,
// and only once the output was hashed: false (and no checksum file) when the
// output cannot be found or read. Raises EInOutError when the checksum file
// cannot be written.
bool check_md5(const std::string& Kind, const std::string& RawPath, const std::string& OutputFolder,
               std::time_t When = std::time(nullptr));

} // namespace tess
