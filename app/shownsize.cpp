#include "app/shownsize.h"

#include "imaging/core/bitmap.h"
#include "imaging/io/ioparams.h"
#include "imaging/iocomponent/rododuzio.h"
#include "imaging/view/layer.h"
#include "imaging/view/rododuzview.h"

namespace tess {

TShownSize ShownFileSize(TRododUzView* View) {
    TRDBitmap* b = View->LayersCount() > 1 ? View->Layers(0)->Bitmap : View->GetRDBitmap();
    const TIOParamsVals& p = *View->GetIO()->Params;
    if (p.JPEG_SCALE_USED > 1 && p.ORIGINALWIDTH > 0 && p.ORIGINALHEIGHT > 0)
        return {p.ORIGINALWIDTH, p.ORIGINALHEIGHT};
    return {b->GetWidth(), b->GetHeight()};
}

std::string PixelSizeCaption(TShownSize Size) {
    return std::to_string(Size.Width) + " x " + std::to_string(Size.Height) + " pixels";
}

} // namespace tess
