#pragma once
// Text helpers of the input/output unit: UTF-8 is the 8-bit code page here.
// Private versions until the library's utility routines land.

#include <string>

namespace tess {

std::string IOWideToUtf8(const std::wstring& Text);
std::wstring IOUtf8ToWide(const std::string& Text);
// a..z upper-cased, nothing else touched.
std::string IOAsciiUpper(std::string Text);
std::wstring IOAsciiLowerW(std::wstring Text);
// The extension with its dot, lower-cased; empty when the name has none.
std::wstring IOExtractFileExtLower(const std::wstring& FileName);
bool IOFileExists(const std::wstring& FileName);

} // namespace tess
