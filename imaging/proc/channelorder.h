#pragma once
// Reordering the colour channels of an image in place, by an order string
// such as "BGR".

#include "imaging/proc/colorreduction.h"

#include <string>

namespace tess {

class TRDBitmap;

void RDReorderChannels(TRDBitmap& Bitmap, const std::string& Order, TObject* Sender = nullptr,
                       const TRDProgressEvent& OnProgress = nullptr);

} // namespace tess
