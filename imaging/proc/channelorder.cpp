#include "imaging/proc/channelorder.h"

#include "imaging/core/bitmap.h"

namespace tess {

void RDReorderChannels(TRDBitmap& Bitmap, const std::string& Order, TObject* Sender,
                       const TRDProgressEvent& OnProgress) {
    (void)Bitmap;
    (void)Order;
    (void)Sender;
    (void)OnProgress;
}

} // namespace tess
