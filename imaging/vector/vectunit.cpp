#include "imaging/vector/vectunit.h"

namespace tess {

UINT RDVectClipboardFormat() {
    static const UINT format = RegisterClipboardFormat(kVectClipboardName);
    return format;
}

void RDVectInitialize() {}
void RDVectFinalize() {}

} // namespace tess
