#pragma once
// The system's icons as pictures for bitmap objects: an icon of the desktop's
// icon theme, or one of the system icon numbers (32512 application, 32513
// hand, 32514 question, 32515 exclamation, 32516 asterisk, 32517 logo, given
// as the number or as its IDI_ name), drawn over white into a 24-bit bitmap.

#include "imaging/core/bitmap.h"

#include <memory>
#include <string>

namespace tess {

// Width x Height, each 1 to 1024 (32 for 0 or less). A name the theme lacks
// gives the theme's drawn fall-back icon. Null only when memory runs out.
std::unique_ptr<TRDBitmap> RDDrawSystemIcon(const std::string& IconName, int Width, int Height);

} // namespace tess
