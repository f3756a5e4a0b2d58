#include "imaging/vector/vectunit.h"

#include "imaging/core/startcode.h"
#include "imaging/core/words.h"
#include "imaging/vector/vectobject.h"
#include "platform/gdi/gdi.h"

namespace tess {

UINT RDVectClipboardFormat() {
    static const UINT format = RegisterClipboardFormat(kVectClipboardName);
    return format;
}

uint8_t RDVectSystemCharset() {
    constexpr uint16_t kGreek = 0x08, kRussian = 0x19;
    switch (RDSystemLangId() & 0x3FF) {
    case kGreek: return GREEK_CHARSET;
    case kRussian: return RUSSIAN_CHARSET;
    default: return 0;
    }
}

RD_START_CODE void RDVectInitialize() { RDClearVectExtensions(); }
void RDVectFinalize() { RDClearVectExtensions(); }

} // namespace tess
