#pragma once
// The component pack's classes by name, for the component reader: a window
// read from a stream makes each stored control from the class registered
// under the name it carries. RegisterPackClasses runs once at start-up, after
// the class library's own start-up; calling it again changes nothing.

#include <string>
#include <vector>

namespace tess {

void RegisterPackClasses();
// The names RegisterPackClasses registers, in its table's order.
std::vector<std::string> PackClassNames();

} // namespace tess
