#include "imaging/proc/procunit.h"

#include "imaging/core/startcode.h"
#include "imaging/proc/filterpresets.h"
#include "platform/window/clipboard.h"

namespace tess {

uint32_t RDRawClipboardFormat() {
    static const uint32_t format = RegisterClipboardFormat(RDRawClipboardFormatName);
    return format;
}

// The 1-to-24-bit expansion table is constant data and needs no start-up.
RD_START_CODE void RDProcUnitInit() { RDCreateFilterPresets(); }

void RDProcUnitFinal() { RDFreeFilterPresets(); }

} // namespace tess
