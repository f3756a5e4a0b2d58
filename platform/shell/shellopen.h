#pragma once
// Opening a document or web address with the user's program, and finding which
// program that is (the XDG default applications, as xdg-mime answers them).

#include <string>
#include <vector>

namespace tess {

// The type of a file by its extension from the system's type table
// (/etc/mime.types), "x-scheme-handler/<scheme>" for a web address, and
// "application/octet-stream" when unknown.
std::string MimeTypeOf(const std::string& FileOrUrl);

// The desktop entry that opens the type, as `xdg-mime query default` names it
// ("viewer.desktop"); empty when none is set or installed.
std::string QueryDefaultApplication(const std::string& MimeType);

// Full path of a desktop entry by its id, searched in the XDG data folders.
std::string FindDesktopFile(const std::string& DesktopId);

// The argument vector of a desktop entry's Exec line for the given files or
// addresses: quoting and escapes undone, %f/%u take the first target, %F/%U all
// of them, other field codes dropped. Without a field code the targets are
// appended. Empty when the line is malformed.
std::vector<std::string> ExpandDesktopExec(const std::string& Exec, const std::vector<std::string>& Targets);

// The program that opens the type: the first word of its default entry's Exec
// line resolved on PATH; empty when none.
std::string GetDefaultProgram(const std::string& MimeType);

// Opens a document or address with the user's program: through xdg-open, or
// when that is missing through the type's default entry. The program runs on
// by itself. Returns false when nothing could be started.
bool ShellOpen(const std::string& Target, std::string* Error = nullptr);

// Starts Program with the arguments, each passed as it stands. Returns false
// when it could not be started.
bool ShellExecuteProgram(const std::string& Program, const std::vector<std::string>& Arguments,
                         std::string* Error = nullptr);

} // namespace tess
