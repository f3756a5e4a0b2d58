#include "app/helpmessages.h"

namespace tess {

int BrowseURL(const std::string&) { return 0; }
void DisplayMessage(const std::string&) {}
void ShowUpdateError() {}
void ShowNoUpdateAvailable() {}

} // namespace tess
