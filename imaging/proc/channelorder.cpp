#include "imaging/proc/channelorder.h"

#include "imaging/core/bitmap.h"

namespace tess {

namespace {

// The byte a letter names; -1 for any other character.
int ChannelByte(char Letter) {
    switch (Letter) {
    case 'B':
    case 'b': return 0;
    case 'G':
    case 'g': return 1;
    case 'R':
    case 'r': return 2;
    default: return -1;
    }
}

} // namespace

void RDReorderChannels(TRDBitmap& Bitmap, const std::string& Order, TObject* Sender,
                       const TRDProgressEvent& OnProgress) {
    if (Bitmap.GetPixelFormat() != rd24RGB || Bitmap.IsEmpty() || Order.size() != 3) return;
    int source[3];
    for (size_t k = 0; k < 3; ++k)
        if ((source[k] = ChannelByte(Order[k])) < 0) return;
    int w = Bitmap.GetWidth(), h = Bitmap.GetHeight();
    for (int y = 0; y < h; ++y) {
        uint8_t* p = Bitmap.GetScanline(y);
        for (int x = 0; x < w; ++x, p += 3) {
            const uint8_t old[3] = {p[0], p[1], p[2]};
            for (size_t k = 0; k < 3; ++k) p[k] = old[source[k]];
        }
        if (OnProgress) OnProgress(Sender, int(int64_t(y) * 100 / h));
    }
}

} // namespace tess
