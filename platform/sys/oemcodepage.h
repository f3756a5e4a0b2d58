#pragma once
// The OEM code page of the console: code page 437, as on a US system. Text
// goes there from the system code page (UTF-8) and back; a character the OEM
// page lacks takes its nearest look-alike ("ā" becomes "a") or "?", as the
// system's best-fit conversion does.

#include <string>
#include <string_view>

namespace tess {

constexpr int kOemCodePage = 437;

// UTF-8 to OEM bytes.
std::string CharToOem(std::string_view Utf8);
// OEM bytes to UTF-8.
std::string OemToChar(std::string_view Oem);

} // namespace tess
