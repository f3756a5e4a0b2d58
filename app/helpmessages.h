#pragma once
// Help pages and web addresses opened with the program that opens HTML files,
// and the program's message boxes: info texts and the outcome of an update check.
//
// The HTML program is the one the registry names for HTML files; the
// registry's answer comes from the user's default application for text/html
// once InstallHtmlProgramLookup has run. With no such program the address goes
// to xdg-open, but only when a browser it falls back on is there ($BROWSER,
// x-www-browser, www-browser). The boxes are the application's message boxes, so a test's
// message-box hook answers them.

#include <string>

namespace tess {

// Starts the program that opens HTML files with Address; 1 when one was found
// and started, 0 otherwise.
int BrowseURL(const std::string& Address);

// Lets the registry's HTML key answer with the user's default program for
// text/html (the XDG default applications). The program calls it at start.
void InstallHtmlProgramLookup();

// Says that no browser could be started for Address.
void ShowNoBrowser(const std::string& Address);
inline constexpr const char* kNoBrowserText =
    "No web browser was found to show this page. Install a web browser (or make one the default program "
    "for HTML files) and try again, or open the page with one yourself:";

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
