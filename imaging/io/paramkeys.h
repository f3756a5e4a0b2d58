#pragma once
// The text keys of the image parameters: one table of fields drives reading
// and writing every key.

#include <string>
#include <vector>

namespace tess {

// The key names in table order (COLORMAPITEM stands for every entry number).
std::vector<std::string> RDIOParamKeyNames();
bool RDIOParamKeyIsReadOnly(const std::string& Key);

// General format, up to 15 significant digits, "." as the separator.
std::string RDIOFloatToText(double Value);
// "." or "," as the separator; false when the text is not a number.
bool RDIOTextToFloat(const std::string& Text, double& Value);
// The fixed short date format of this system: yyyy-mm-dd.
std::string RDIODateToText(double Date);
bool RDIOTextToDate(const std::string& Text, double& Date);

} // namespace tess
