#pragma once
// The user's special folders, from the XDG base and user-dirs settings.

#include <string>

namespace tess {

// Folder numbers the callers ask for, with the system's values.
constexpr int CSIDL_PERSONAL = 5;       // documents
constexpr int CSIDL_APPDATA = 26;       // per-user settings: $XDG_CONFIG_HOME
constexpr int CSIDL_PROGRAM_FILES = 38; // installed programs
constexpr int CSIDL_MYPICTURES = 39;    // pictures
constexpr int CSIDL_LOCAL_APPDATA = 28; // per-user data: $XDG_DATA_HOME

// The folder's path without a trailing "/"; empty when the number is unknown or
// there is no home folder to derive it from. The folder need not exist.
std::string GetSpecialFolderPath(int Csidl);

// $HOME, or the password database's home folder when HOME is unset; empty when
// neither is known.
std::string GetHomeDir();
// $XDG_CONFIG_HOME when absolute, else ~/.config.
std::string GetXdgConfigHome();
// $XDG_DATA_HOME when absolute, else ~/.local/share.
std::string GetXdgDataHome();

// A user folder by its user-dirs name (DESKTOP, DOCUMENTS, PICTURES, MUSIC,
// VIDEOS, DOWNLOAD, TEMPLATES, PUBLICSHARE), answering as xdg-user-dir does:
// the value in user-dirs.dirs, else the environment variable XDG_<NAME>_DIR,
// else the home folder (home/Desktop for DESKTOP).
std::string GetXdgUserDir(const std::string& Name);

} // namespace tess
