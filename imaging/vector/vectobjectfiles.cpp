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
#include <cstdlib>
#include <filesystem>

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

// A record of a few bytes may cover any picture, so the file's bytes keep a
// small file from asking for the largest image, as for metafiles; and what
// the content leaves empty between far-apart pieces is paid for by their bytes
// at a lower rate, so that a lone object far out does not make a huge canvas.
constexpr int64_t kPixelsPerByte = 65536;
constexpr int64_t kSpreadPixelsPerByte = 4096;

// Whether a Width x Height picture may be made from a file of Bytes bytes
// whose content covers Covered pixels of it (overlaps counted each time).
bool CanvasAllowed(int64_t Width, int64_t Height, int64_t Covered, int64_t Bytes) {
    const int64_t units = Width * Height, memory = RDImageCost(Width, Height, 32);
    return RDImageDataAllowed(units, Bytes, kPixelsPerByte, memory) &&
           (RDImageDataAllowed(units, Covered, 1, memory) ||
            RDImageDataAllowed(units, Bytes, kSpreadPixelsPerByte, memory));
}

int64_t FileBytes(const std::string& FileName) {
    std::error_code error;
    const auto bytes = std::filesystem::file_size(std::filesystem::u8path(FileName), error);
    return error ? 0 : int64_t(bytes);
}

// Adds Width x Height to Sum, each side cut to Limit and the sum to Cap.
void AddCover(int64_t& Sum, int64_t Width, int64_t Height, int64_t Limit, int64_t Cap) {
    Sum = std::min(Cap, Sum + std::min(std::abs(Width), Limit) * std::min(std::abs(Height), Limit));
}

// The image of View sized to its objects and made transparent white, so that
// only the objects show. False, with the image as it was, for objects that
// reach too far for an image or for what the file holds (Bytes).
bool SizeToObjects(TRododUzVect* View, int64_t Bytes, std::string& Reason) {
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
    int64_t covered = 0;
    for (int i = 0; i < View->GetObjectsCount(); ++i) {
        const TRDVectObject* o = View->GetObjRecord(i);
        AddCover(covered, int64_t(o->X2) - o->X1 + 1, int64_t(o->Y2) - o->Y1 + 1, INT32_MAX, right * bottom);
    }
    if (!CanvasAllowed(std::max<int64_t>(right, 1), std::max<int64_t>(bottom, 1), covered, Bytes)) {
        Reason = "objects reach beyond what the file can fill";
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

// Whether the layers of View may be merged into one picture: the picture holds
// every layer where it is drawn, so it must stay within the largest image and
// what the file (Bytes) and its layers can fill.
bool MergeAllowed(TRododUzView* View, int64_t Bytes, std::string& Reason) {
    TRDLayer* l0 = View->Layers(0);
    int64_t right = int64_t(l0->PosX) + l0->GetWidth(), bottom = int64_t(l0->PosY) + l0->GetHeight();
    int64_t offX = 0, offY = 0, covered = 0;
    for (int i = 0; i < View->LayersCount(); ++i) {
        TRDLayer* l = View->Layers(i);
        AddCover(covered, l->GetWidth(), l->GetHeight(), INT32_MAX, INT64_MAX / 2);
        if (l->Cropped) continue;
        right = std::max(right, int64_t(l->PosX) + l->GetWidth());
        bottom = std::max(bottom, int64_t(l->PosY) + l->GetHeight());
        offX = std::max(offX, -int64_t(l->PosX));
        offY = std::max(offY, -int64_t(l->PosY));
    }
    const int64_t w = std::max<int64_t>(right + offX, 1), h = std::max<int64_t>(bottom + offY, 1);
    if (w > INT32_MAX || h > INT32_MAX || !RDImageSizeAllowed(w, h)) {
        Reason = "layers reach beyond the largest image";
        return false;
    }
    if (!CanvasAllowed(w, h, covered, Bytes)) {
        Reason = "layers reach beyond what the file can fill";
        return false;
    }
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
        } else if (!(ok = SizeToObjects(vect, FileBytes(FileName), Reason))) {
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
        const int64_t bytes = FileBytes(FileName);
        if (FileType == kRDIOObjectsRDV) {
            ok = temp->LoadFromFileRDV(FileName) && SizeToObjects(temp.get(), bytes, Reason);
        } else if (FileType == kRDIOObjectsLayers) {
            ok = temp->LayersLoadFromFile(FileName) && MergeAllowed(temp.get(), bytes, Reason);
        } else {
            ok = temp->LoadFromFileAll(FileName) && MergeAllowed(temp.get(), bytes, Reason);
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
