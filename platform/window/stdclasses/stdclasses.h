#pragma once
// The system's standard window classes as the window tree sees them: one table
// of their names and registration functions. A class that nobody registered is
// looked up here and registered on its first use, so the standard classes exist
// from the start as far as callers can tell. A registration function registers
// its own class only; the classes a window is built from (a combo's list and
// field) are found through the tree when that window is made.

#include <string_view>

namespace tess {

struct TStandardClass {
    std::string_view Key; // the class name in lower case, as the class table keys it
    void (*Register)();
};

// The row for a class key (lower case), or null when it is no standard class.
const TStandardClass* FindStandardClass(std::string_view Key);

} // namespace tess
