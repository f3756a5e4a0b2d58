#pragma once
// Help pages and web addresses opened with the program that opens HTML files,
// and the program's message boxes: info texts and the outcome of an update check.
//
// The HTML program is the one the registry names for HTML files; the
// registry's answer comes from the user's default application for text/html
// once InstallHtmlProgramLookup has run. With no such program the address goes
// to xdg-open. The boxes are the application's message boxes, so a test's
// message-box hook answers them.

#include <string>

namespace tess {

// Starts the program that opens HTML files with Address; 1 when one was found
// and started, 0 otherwise.
int BrowseURL(const std::string& Address);

// Lets the registry's HTML key answer with the user's default program for
// text/html (the XDG default applications). The program calls it at start.
void InstallHtmlProgramLookup();

// A box with the application title, the information icon and OK.
void DisplayMessage(const std::string& Text);

// The update check's outcomes, in boxes titled with the application title
// and " Upgrade Engine".
void ShowUpdateError();
void ShowNoUpdateAvailable();

// Their texts, as the boxes show them.
inline constexpr const char* kUpdateErrorText = "Error Has Occurred. Possible Causes:\r\n\r\n"
                                                "No Internet Connection\r\n"
                                                "Update File Not Found\r\n"
                                                "Aborted by the User";
inline constexpr const char* kNoUpdateText = "No New Upgrade Available";
inline constexpr const char* kUpdateTitleSuffix = " Upgrade Engine";

} // namespace tess
