#pragma once
// The text keys of the image parameters: one table of fields drives reading
// and writing every key.

#include <string>
#include <vector>

namespace tess {

// The key names in table order (COLORMAPITEM stands for every entry number).
std::vector<std::string> RDIOParamKeyNames();
bool RDIOParamKeyIsReadOnly(const std::string& Key);

// Real numbers are RDFloatToStrDot and RDStrToFloatDef.
// The fixed short date format of this system: yyyy-mm-dd.
std::string RDIODateToText(double Date);
bool RDIOTextToDate(const std::string& Text, double& Date);

} // namespace tess
