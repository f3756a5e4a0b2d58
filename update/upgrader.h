#pragma once
// The upgrader the update component hands over to: a shell script that waits
// for the program to end, then puts the downloaded release in its place.

#include <string>

namespace tess {

// Run as: sh-script PROGRAM-FILE-NAME DOWNLOADED-FILE SERVER-FILE-NAME, in the
// program's folder, by the program itself (it waits for its parent to end).
const std::string& DefaultUpgraderScript();

} // namespace tess
