#include "imaging/vector/vectunit.h"

namespace tess {

UINT RDVectClipboardFormat = 0;

void RDVectInitialize() { RDVectClipboardFormat = RegisterClipboardFormat(kVectClipboardName); }
void RDVectFinalize() { RDVectClipboardFormat = 0; }

} // namespace tess
