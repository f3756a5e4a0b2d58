#pragma once
// Small file-name routines the conversion needs ("/" separates folders).

#include <string>

namespace tess {

// The name after the last "/".
std::string ExtractFileName(const std::string& Path);
// Path with its extension (from the last "." of the name) replaced by Ext, or
// Ext appended when the name has none.
std::string ChangeFileExt(const std::string& Path, const std::string& Ext);
// Folder + "/" + Name, without doubling a "/" the folder already ends with; an
// empty folder gives Name itself.
std::string JoinPath(const std::string& Folder, const std::string& Name);
bool FileExists(const std::string& Path);

} // namespace tess
