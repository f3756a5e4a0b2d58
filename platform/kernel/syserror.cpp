#include "platform/kernel/syserror.h"

#include <cstring>

#include "platform/sys/exception.h"

namespace tess {

std::string SysErrorText(int Code) {
    char buf[256];
    // The GNU variant may return a static text instead of filling buf.
    const char* s = strerror_r(Code, buf, sizeof buf);
    return s ? s : "error " + std::to_string(Code);
}

void ThrowOSError(const std::string& What, int Code) { throw EOSError(What + ": " + SysErrorText(Code)); }

} // namespace tess
