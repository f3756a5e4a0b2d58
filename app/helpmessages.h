#pragma once
// Help pages and web addresses opened with the program that opens HTML files,
// and the program's message boxes: info texts and the outcome of an update check.

#include <string>

namespace tess {

// Starts the program that opens HTML files with Address; 1 when one was found
// and started, 0 otherwise.
int BrowseURL(const std::string& Address);

// A box with the application title, the information icon and OK.
void DisplayMessage(const std::string& Text);

// The update check's outcomes, in boxes titled with the application title
// and " Upgrade Engine".
void ShowUpdateError();
void ShowNoUpdateAvailable();

} // namespace tess
