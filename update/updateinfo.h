#pragma once
// The update-information file and the decision whether it offers a newer
// release: plain string work, no network.

#include <string>

namespace tess {

enum TAUVersionControl { byDate, byNumber };

// Keys of the information file; each value follows its key.
inline constexpr const char* kInfoVersion = "#version=";
inline constexpr const char* kInfoDate = "#date=";
inline constexpr const char* kInfoServed = "#served=";
inline constexpr const char* kInfoCaption = "#caption=";
inline constexpr const char* kInfoMessage = "#message=[";
inline constexpr const char* kInfoRedirect = "#redirect=";
inline constexpr const char* kInfoUrl = "#url=";

// Scheme ("http" or "https", lower case), host (with any ":port") and object
// path of an address. Without a scheme the address is taken as plain HTTP; an
// address without "/" after the host gives an empty host and the whole text as
// path, which no request can reach.
struct TSplitURL {
    std::string Scheme;
    std::string Host;
    std::string Path;
};
TSplitURL SplitURL(const std::string& URL);

// The value after the first occurrence of Key (any letter case) in Text.
// Terminator '\r' means the line end: the value runs to the first LF when it
// comes before the first CR or there is no CR, else to the first CR; a CR
// without a later LF, or no line end at all, gives an empty value. Any other
// terminator ends the value at its first occurrence, and without it the value
// is empty. A missing key gives an empty value.
std::string GetInfoValue(const std::string& Key, const std::string& Text, char Terminator);

// True when Text holds the message key with no "]" after it: a file cut short
// or damaged, whose question would come out empty.
bool IsInfoMessageUnclosed(const std::string& Text);

// MM/DD/YYYY as YYYYMMDD (a one-digit month or day is taken too); empty
// unless it is a real calendar date with a four-digit year.
std::string DateToSortable(const std::string& Date);

// Whether the information text offers a release newer than the running one:
// by date (an unreadable date offers nothing) or by version (any version that
// differs from the running one, an older or empty one included).
bool IsNewerVersion(TAUVersionControl Control, const std::string& InfoText, const std::string& VersionNumber,
                    const std::string& VersionDate);

// A whole number in decimal (optional sign); Default when the text is not one.
int StrToIntDef(const std::string& Text, int Default);

// The last part of a download address, fit to pass as a plain file name:
// no folder, query or fragment, no leading "-" or ".", never empty.
std::string DownloadFileName(const std::string& URL);

// The program that opens files of the extension (".html"), from the user's
// default applications; empty when none.
std::string GetAssociatedProgram(const std::string& Extension);

// Whether Address may be handed to a browser: an http or https address (the
// scheme in any letter case) with a host, made only of the characters an
// address may hold (RFC 3986), so no program can take it for an option or
// split it into more arguments. Reason, when given, says why not.
bool IsWebAddress(const std::string& Address, std::string* Reason = nullptr);

// Opens a web address: with the program for HTML files when asked and one is
// set, else with whatever the desktop opens addresses with. Anything but a web
// address (IsWebAddress) is refused.
bool OpenURL(const std::string& Address, bool UseHtmlProgram);

} // namespace tess
