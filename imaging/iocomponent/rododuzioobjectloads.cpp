// Loads of vector objects, layers, and both, through the loader the vector
// unit installs.
#include "imaging/iocomponent/rododuzio.h"

#include "imaging/core/loadmeter.h"
#include "platform/sys/sysutils.h"

namespace tess {

TRDIOObjectsLoader RDIOObjectsLoader;

void TRododUzIO::LoadObjectsFromFile(const std::wstring& FileName, int32_t FileType) {
    // What the file says is drawn within the load, with or without a view.
    TRDLoadScope whole;
    FObjectsFailReason.clear();
    Params->FILETYPE = FileType;
    bool throughImage = false;
    bool ok = false;
    if (RDIOObjectsLoader.FromFile)
        ok = RDIOObjectsLoader.FromFile(FAttachedView, RDBitmap, UTF8Encode(FileName), FileType, throughImage,
                                        FObjectsFailReason);
    else FObjectsFailReason = "no loader of objects files";
    Aborting = !ok;
    // The view lays out what it now shows, as after a picture load.
    if (ok) Update();
    // Drawn into the image, the load is the component's own work.
    if (throughImage) DoFinishWork();
}

void TRododUzIO::LoadObjectsFromStream(TStream* Stream, int32_t FileType) {
    TRDLoadScope whole;
    FObjectsFailReason.clear();
    Params->FILETYPE = FileType;
    bool ok = false;
    if (RDIOObjectsLoader.FromStream)
        ok = RDIOObjectsLoader.FromStream(FAttachedView, Stream, FileType, FObjectsFailReason);
    else FObjectsFailReason = "no loader of objects files";
    Aborting = !ok;
    if (ok) Update();
}

} // namespace tess
