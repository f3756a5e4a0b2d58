// Loads of vector objects, layers, and both, into the attached view or, through
// a temporary vector view, into the component's image.
#include "imaging/vector/vectobjectfiles.h"

#include "imaging/core/startcode.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioobjects.h"
#include "imaging/proc/rododuzproc.h"
#include "imaging/vector/rododuzvect.h"
#include "imaging/vector/vectstream.h"
#include "platform/sys/byteorder.h"
#include "platform/sys/stream.h"
#include "platform/sys/sysutils.h"

#include <algorithm>
#include <climits>

namespace tess {

bool RDTryAllStream(TStream* Stream) {
    const int64_t start = Stream->GetPosition();
    uint8_t b[4];
    bool yes = false;
    if (Stream->Read(b, 4) == 4) {
        const int64_t at = int32_t(LoadLE32(b));
        if (at >= 4 && at < Stream->GetSize() && RDTryLayersStream(Stream)) {
            Stream->SetPosition(at);
            yes = RDTryRDVStream(Stream);
        }
    }
    Stream->SetPosition(start);
    return yes;
}

RD_START_CODE void RDIOObjectsInitialize() {
    RDDetectors.TryRDV = RDTryRDVStream;
    RDDetectors.TryLayers = RDTryLayersStream;
    RDDetectors.TryAll = RDTryAllStream;
}

namespace {

// The image of View sized to its objects and made transparent white, so that
// only the objects show. False, with the image as it was, for objects that
// reach too far for an image.
bool SizeToObjects(TRododUzVect* View, std::string& Reason) {
    // One past the largest X and Y of the objects, counted wide: a corner at
    // the largest coordinate must not wrap around.
    int64_t right = 0, bottom = 0;
    for (int i = 0; i < View->GetObjectsCount(); ++i) {
        const TRDVectObject* o = View->GetObjRecord(i);
        right = std::max({right, int64_t(o->X1) + 1, int64_t(o->X2) + 1});
        bottom = std::max({bottom, int64_t(o->Y1) + 1, int64_t(o->Y2) + 1});
    }
    if (right > INT32_MAX || bottom > INT32_MAX ||
        !RDImageSizeAllowed(std::max<int64_t>(right, 1), std::max<int64_t>(bottom, 1))) {
        Reason = "objects reach beyond the largest image";
        return false;
    }
    const int w = int(std::max<int64_t>(right, 1)), h = int(std::max<int64_t>(bottom, 1));
    TRododUzProc* proc = View->GetProc();
    TRDBitmap* image = View->GetRDBitmap();
    // An empty image has no format to keep: it starts as 24-bit colour.
    if (image->IsEmpty() && !image->Allocate(w, h, rd24RGB)) {
        Reason = "image not allocated";
        return false;
    }
    proc->ImageResize(w, h, 0, 0, 255);
    if (image->GetWidth() != w || image->GetHeight() != h) {
        Reason = "image not resized to the objects";
        return false;
    }
    proc->Fill(TRGB{255, 255, 255});
    TRDBitmap* alpha = image->GetAlphaChannel();
    alpha->Fill(0);
    alpha->FullFlag = false;
    return true;
}

// A temporary vector view with no class-library bitmap.
std::unique_ptr<TRododUzVect> TemporaryView() {
    auto v = std::make_unique<TRododUzVect>(nullptr);
    v->SetLegacyBitmap(false);
    return v;
}

} // namespace

bool RDLoadObjectsFromFile(TRDIOView* View, TRDBitmap* Image, const std::string& FileName, int32_t FileType,
                           bool& ThroughImage, std::string& Reason) {
    auto* vect = dynamic_cast<TRododUzVect*>(View);
    auto* view = dynamic_cast<TRododUzView*>(View);
    bool ok = false;
    if (FileType == kRDIOObjectsRDV && vect) {
        // Objects that no image can hold are put back out again.
        TMemoryStream before;
        vect->SaveToStreamRDV(&before);
        ok = vect->LoadFromFileRDV(FileName);
        if (!ok) {
            Reason = vect->GetLoadFailReason();
        } else if (!(ok = SizeToObjects(vect, Reason))) {
            before.SetPosition(0);
            vect->LoadFromStreamRDV(&before);
        }
    } else if (FileType == kRDIOObjectsLayers && view) {
        ok = view->LayersLoadFromFile(FileName);
        if (!ok) Reason = "not a readable layers file";
    } else if (FileType == kRDIOObjectsAll && vect) {
        ok = vect->LoadFromFileAll(FileName);
        if (!ok) Reason = vect->GetLoadFailReason();
    } else if (RDIOIsObjectsType(FileType)) {
        // No view that holds them: they are drawn into the image.
        std::unique_ptr<TRododUzVect> temp = TemporaryView();
        if (FileType == kRDIOObjectsRDV) {
            ok = temp->LoadFromFileRDV(FileName) && SizeToObjects(temp.get(), Reason);
        } else if (FileType == kRDIOObjectsLayers) {
            ok = temp->LayersLoadFromFile(FileName);
        } else {
            ok = temp->LoadFromFileAll(FileName);
        }
        if (!ok && Reason.empty())
            Reason = temp->GetLoadFailReason().empty() ? "not readable" : temp->GetLoadFailReason();
        if (ok && FileType != kRDIOObjectsRDV) temp->LayersMergeAll();
        if (ok && FileType != kRDIOObjectsLayers) temp->CopyObjectsToBack(true);
        if (ok) Image->Assign(temp->GetRDBitmap());
        temp.reset();
        ThroughImage = true;
        return ok;
    } else {
        Reason = "not a type of objects or layers";
    }
    return ok;
}

bool RDLoadObjectsFromStream(TRDIOView* View, TStream* Stream, int32_t FileType, std::string& Reason) {
    auto* vect = dynamic_cast<TRododUzVect*>(View);
    auto* view = dynamic_cast<TRododUzView*>(View);
    bool ok = false;
    if (FileType == kRDIOObjectsRDV && vect) {
        ok = vect->LoadFromStreamRDV(Stream);
        if (!ok) Reason = vect->GetLoadFailReason();
    } else if (FileType == kRDIOObjectsLayers && view) {
        ok = view->LayersLoadFromStream(Stream);
        if (!ok) Reason = "not a readable layers stream";
    } else if (FileType == kRDIOObjectsAll && vect) {
        ok = vect->LoadFromStreamAll(Stream);
        if (!ok) Reason = vect->GetLoadFailReason();
    } else {
        // Nothing read is no success.
        Reason = "no view that holds them";
    }
    return ok;
}

} // namespace tess
