// Loads of vector objects, layers, and both, into the attached view or, through
// a temporary vector view, into the component's image.
#include "imaging/vector/vectobjectfiles.h"

#include "imaging/core/loadmeter.h"
#include "imaging/core/pixelroutines.h"
#include "imaging/core/startcode.h"
#include "imaging/core/utils.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioobjects.h"
#include "imaging/proc/prockernels.h"
#include "imaging/proc/rododuzproc.h"
#include "imaging/vector/rododuzvect.h"
#include "imaging/vector/vectpaintreach.h"
#include "imaging/vector/vectstream.h"
#include "platform/gdiplus/gdiplus.h"
#include "platform/sys/byteorder.h"
#include "platform/sys/stream.h"
#include "platform/sys/sysutils.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>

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

// A record of a few bytes may cover any picture, so the bytes that carry what
// is drawn keep a small file from asking for the largest image, as for
// metafiles; and what the content leaves empty between far-apart pieces is
// paid for by those bytes at a lower rate, so that a lone object far out does
// not make a huge canvas. Names, user data and bytes past the stream pay for
// nothing.
constexpr int64_t kPixelsPerByte = 65536;
constexpr int64_t kSpreadPixelsPerByte = 4096;

// Merging draws each visible layer at its drawn size onto the picture: a
// pixel blended through the layer's alpha, or worked out by a resampling
// filter for a layer drawn at another size than its image's (in units of
// about a pixel filled). A merge may do a floor of that work
// and so many passes over the picture; each pixel of the layers' own images
// pays for more.
constexpr int64_t kMergePixelUnits = 8;
constexpr int64_t kMergeFilterPixelUnits = 24;
constexpr int64_t kMergeFloor = int64_t(1) << 26;
constexpr int64_t kMergePerPixel = 64;
constexpr int64_t kMergePerDataPixel = 64;

// A pixel of the objects' cover (their reach, overlaps counted): what a
// drawing of many thin strokes is priced at for it, about 230 ns here (a fill
// less); the file's bytes bound what is told.
constexpr double kCoverExpectNs = 250;

// Whether a Width x Height picture may be made from Bytes of data, and, when
// its content covers Covered pixels of it (overlaps counted each time),
// whether that or the bytes fill it.
bool CanvasAllowed(int64_t Width, int64_t Height, int64_t Bytes) {
    return RDImageDataAllowed(Width * Height, Bytes, kPixelsPerByte, RDImageCost(Width, Height, 32));
}
bool CanvasFilled(int64_t Width, int64_t Height, int64_t Covered, int64_t Bytes) {
    const int64_t units = Width * Height, memory = RDImageCost(Width, Height, 32);
    return RDImageDataAllowed(units, Covered, 1, memory) ||
           RDImageDataAllowed(units, Bytes, kSpreadPixelsPerByte, memory);
}

// Whether the load can pay for drawing on a Width x Height picture what the
// objects' cover says it will at least cost (its copies in and out, a tenth
// of a nanosecond a pixel touched, the shadows' blur), with the budget the
// picture adds: when it cannot, that is charged, which refuses the load before
// the picture is made. Otherwise the meter judges the drawing as it runs.
bool DrawingAffordable(int64_t Width, int64_t Height, const TRDVectCover& Cover) {
    const int64_t budget = RDLoadWorkBudget();
    if (budget <= 0) return true; // outside a load
    const int64_t pixels = Width * Height;
    const double ns = double(pixels) * 2 * double(RDLoadPrice(TRDLoadWork::CopyPixel)) + double(Cover.Pixels) * 0.1 +
                      double(Cover.BlurUnits) * double(RDLoadPrice(TRDLoadWork::BlurPixel));
    // An estimate refuses only what is certain to pass: the clock judges the rest as it runs.
    const double allowance = double(budget) + double(pixels) * double(RDLoadBudgetPerPixel);
    if (double(RDLoadWorkDone()) + ns <= allowance * RDLoadPricedMargin) return true;
    RDLoadWorkAllowed(TRDLoadWork::BlurPixel, std::max<int64_t>(Cover.BlurUnits, 1));
    RDLoadWorkAllowed(TRDLoadWork::CopyPixel, 2 * pixels);
    return RDLoadWorkAllowed(TRDLoadWork::DrawPixel, Cover.Pixels / 10 / RDLoadPrice(TRDLoadWork::DrawPixel) + 1);
}

// Image's alpha channel with every value V: one made for it is given V as it
// is made, not made opaque and then filled.
TRDBitmap* AlphaAll(TRDBitmap* Image, uint8_t V) {
    const bool made = !Image->HasAlphaChannel();
    if (made && V != 255) {
        std::unique_ptr<TRDBitmap> a =
            TRDBitmap::CreateAlphaUnfilled(Image->GetWidth(), Image->GetHeight(), Image->GetLocation());
        if (!a->IsEmpty()) Image->AttachAlphaChannel(std::move(a));
    }
    TRDBitmap* alpha = Image->GetAlphaChannel();
    // A channel made opaque holds V already; one that could not be made takes the writes.
    if (!(made && V == 255 && Image->HasAlphaChannel())) alpha->Fill(V);
    return alpha;
}

// Whether the load still stands; its reason when it does not.
bool NotRefused(std::string& Reason) {
    if (!RDLoadRefused()) return true;
    Reason = RDLoadRefusal();
    return false;
}

// Whether View's objects draw onto Picture within the load's meter: they are
// drawn once, as they will be shown, and the meter judges the drawing while it
// runs. Picture is the caller's scratch. Outside a load nothing judges them.
bool DrawnWithinTheMeter(TRododUzVect* View, TRDBitmap* Picture, bool Antialias, std::string& Reason) {
    if (Picture->IsEmpty() || View->GetObjectsCount() == 0 || RDLoadWorkBudget() == 0) return true;
    View->DrawObjectsToBitmap(Picture, Antialias, kVectAll);
    return NotRefused(Reason);
}

// The same over a picture of Image's size and kind, which stays as it was.
bool DrawingAllowed(TRododUzVect* View, TRDBitmap* Image, bool Antialias, std::string& Reason) {
    if (Image->IsEmpty() || View->GetObjectsCount() == 0 || RDLoadWorkBudget() == 0) return true;
    // Objects whose drawing the painter's prices bound are charged, not drawn.
    if (View->ObjectsChargedAsPlainBitmaps(Image->GetWidth(), Image->GetHeight(), Antialias)) return NotRefused(Reason);
    TRDLoadDrawing drawn; // the view's own picture, not the file's
    TRDBitmap trial;
    if (!trial.Allocate(Image->GetWidth(), Image->GetHeight(), rd24RGB)) {
        Reason = RDLoadRefused() ? RDLoadRefusal() : "no memory to draw the objects";
        return false;
    }
    if (Image->HasAlphaChannel()) AlphaAll(&trial, 0);
    return DrawnWithinTheMeter(View, &trial, Antialias, Reason);
}

// The picture View's objects need: one past their largest X and Y. False, with
// the reason, for objects that reach too far for an image, for what their data
// can fill, or whose least drawing there the load cannot pay for (Antialias:
// as they are drawn).
bool CanvasForObjects(TRododUzVect* View, bool Antialias, int& Width, int& Height, std::string& Reason) {
    // Counted wide: a corner at the largest coordinate must not wrap around.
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
    // What the objects draw there covers the picture, not their boxes.
    const int64_t bytes = View->GetLoadedPictureBytes();
    const TRDVectCover cover = CanvasAllowed(w, h, bytes) ? View->ObjectsDrawCover(w, h, Antialias) : TRDVectCover{};
    if (!CanvasAllowed(w, h, bytes) || !CanvasFilled(w, h, cover.Pixels, bytes)) {
        Reason = "objects reach beyond what the file can fill";
        return false;
    }
    if (!DrawingAffordable(w, h, cover)) {
        Reason = RDLoadRefusal();
        return false;
    }
    // The drawing is told ahead by its cover, so that the clock allows it
    // before the picture is made; its calls tell the rest as they draw.
    GdipLoadExpectDrawing(double(cover.Pixels) * kCoverExpectNs);
    Width = w, Height = h;
    return true;
}

// Whether View's objects draw within the load's meter on a transparent picture
// of Width x Height, as they will be shown on the picture sized to them; the
// picture is dropped.
bool DrawnOnCanvas(TRododUzVect* View, int Width, int Height, bool Antialias, std::string& Reason) {
    if (View->GetObjectsCount() == 0 || RDLoadWorkBudget() == 0) return true;
    if (View->ObjectsChargedAsPlainBitmaps(Width, Height, Antialias)) return NotRefused(Reason);
    TRDBitmap trial;
    if (!trial.Allocate(Width, Height, rd24RGB)) {
        Reason = RDLoadRefused() ? RDLoadRefusal() : "no memory to draw the objects";
        return false;
    }
    AlphaAll(&trial, 0);
    return DrawnWithinTheMeter(View, &trial, Antialias, Reason);
}

// The picture of Width x Height that View's image becomes is held beside the
// objects' bitmaps until the load ends, and the largest block made for it is
// asked for before the image changes, so that its refusal leaves the image
// as it was (a class-library image does not ask). False when it is refused.
bool HoldImage(TRododUzView* View, int Width, int Height, std::string& Reason) {
    RDLoadHold(RDImageCost(Width, Height, 32), int64_t(Width) * Height);
    TRDBitmap* image = View->GetRDBitmap();
    // The pictures ask again as they are made.
    const int bits = RDFormatBitsPerPixel[image->IsEmpty() ? rd24RGB : image->GetPixelFormat()];
    const int64_t largest = std::max(RDBitmapRowLen(Width, bits), RDBitmapRowLen(Width, 8)) * Height;
    if (!RDLoadMemoryAllowed(largest)) {
        Reason = RDLoadRefusal();
        return false;
    }
    return true;
}

// The image of View, held (HoldImage), sized to Width x Height and made
// transparent white, so that only the objects show. False when it cannot be
// made. Own: View is the load's temporary view, which nobody else sees.
bool FillImage(TRododUzView* View, int Width, int Height, std::string& Reason, bool Own) {
    TRDBitmap* image = View->GetRDBitmap();
    // The machine's measure may still refuse the load while the image is
    // sized and filled: the image is then put back as it was, from a copy.
    TRDBitmap kept;
    kept.Assign(image);
    if (RDLoadRefused()) {
        Reason = RDLoadRefusal();
        return false;
    }
    auto failed = [&](const char* Why) {
        Reason = RDLoadRefused() ? RDLoadRefusal() : Why;
        TRDLoadTrusted putBack; // the view's own picture, not the load's
        image->Assign(&kept);
        return false;
    };
    TRododUzProc* proc = View->GetProc();
    if (image->IsEmpty() && !image->Allocate(Width, Height, rd24RGB)) return failed("image not allocated");
    proc->ImageResize(Width, Height, 0, 0, 255);
    if (image->GetWidth() != Width || image->GetHeight() != Height) return failed("image not resized to the objects");
    if (!Own || proc->AutoUndo || View->HasSelection()) {
        proc->Fill(TRGB{255, 255, 255});
    } else {
        // The load's own view keeps no undo and has no selection to keep to:
        // filled at once, without the selection mask of the picture's size
        // an operation asks for.
        RDFillRect24(image, 0, 0, Width, Height, RDPackRGB(TRGB{255, 255, 255}));
        View->Update();
        View->ImageChange();
    }
    TRDBitmap* alpha = AlphaAll(image, 0);
    alpha->FullFlag = false;
    // The load's meter may have refused one of the pictures made here.
    if (RDLoadRefused()) return failed("");
    return true;
}

bool SizeImage(TRododUzView* View, int Width, int Height, std::string& Reason) {
    return HoldImage(View, Width, Height, Reason) && FillImage(View, Width, Height, Reason, false);
}

// View's image becomes Whole, the objects' one bitmap that covers it, as
// drawing it would leave it: its pixels, and an alpha channel that shows them
// all. Whole is left empty.
bool TakeCoveringBitmap(TRododUzView* View, TRDBitmap* Whole, std::string& Reason) {
    TRDBitmap* image = View->GetRDBitmap();
    Whole->TransferImageTo(image);
    TRDBitmap* alpha = AlphaAll(image, 255);
    alpha->FullFlag = false;
    // The load's meter may have refused the alpha channel.
    return NotRefused(Reason);
}

// Whether the layers of View may be merged into one picture: the picture holds
// every layer where it is drawn, so it must stay within the largest image and
// what the layers' own images can fill (a layer drawn larger than its image,
// or another copy of one, fills no more than that image), and the merge's
// work must be paid for by the picture and those images.
bool MergeAllowed(TRododUzView* View, std::string& Reason) {
    TRDLayer* l0 = View->Layers(0);
    int64_t right = int64_t(l0->PosX) + l0->GetWidth(), bottom = int64_t(l0->PosY) + l0->GetHeight();
    int64_t offX = 0, offY = 0;
    for (int i = 0; i < View->LayersCount(); ++i) {
        TRDLayer* l = View->Layers(i);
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
    const int64_t data = View->GetLayersDataPixels();
    if (!RDImageDataAllowed(w * h, data, 1, RDImageCost(w, h, 32))) {
        Reason = "layers reach beyond what their images can fill";
        return false;
    }
    double work = 0;
    int64_t blended = 0;
    for (int i = 0; i < View->LayersCount(); ++i) {
        TRDLayer* l = View->Layers(i);
        TRDBitmap* b = l->Bitmap;
        if (!l->Visible || l->IsMask || !b || b->GetWidth() < 1 || b->GetHeight() < 1) continue;
        const int64_t lw = std::abs(int64_t(l->GetWidth())), lh = std::abs(int64_t(l->GetHeight()));
        const bool resampled = lw != b->GetWidth() || lh != b->GetHeight();
        const int64_t drawn = std::min(lw * lh, w * h);
        work += double(drawn) * double(resampled ? kMergeFilterPixelUnits : kMergePixelUnits);
        blended += drawn;
    }
    const double allowed = double(kMergeFloor) + double(w * h) * kMergePerPixel + double(data) * kMergePerDataPixel;
    if (work > allowed) {
        Reason = "layers ask for more drawing than their images pay for";
        return false;
    }
    // Each layer's pixels are blended onto the picture, a loop that counts
    // nothing as it runs (a resampled layer pays its rows as they are made).
    if (!RDLoadWorkAllowed(TRDLoadWork::ComposePixel, blended)) {
        Reason = RDLoadRefusal();
        return false;
    }
    // The merged picture is held beside the layers until the load ends.
    RDLoadHold(RDImageCost(w, h, 32), w * h);
    return true;
}

// A temporary vector view with no class-library bitmap, whose picture keeps no
// undo copies: nobody undoes its sizing and filling, and each copy is as large
// as the picture.
std::unique_ptr<TRododUzVect> TemporaryView() {
    // Its defaults (its icons among them) are the view's own, not the file's:
    // a load near its allowance cannot leave them half made.
    TRDLoadAside aside;
    auto v = std::make_unique<TRododUzVect>(nullptr);
    v->SetLegacyBitmap(false);
    v->GetProc()->AutoUndo = false;
    return v;
}

bool LoadFromFile(TRDIOView* View, TRDBitmap* Image, const std::string& FileName, int32_t FileType, bool& ThroughImage,
                  std::string& Reason) {
    auto* vect = dynamic_cast<TRododUzVect*>(View);
    auto* view = dynamic_cast<TRododUzView*>(View);
    bool ok = false;
    if (FileType == kRDIOObjectsRDV && vect) {
        // The file is read once, and its objects drawn once on a picture of
        // their size; objects that no image can hold, or whose drawing the
        // load cannot pay for, never replace the view's.
        int w = 0, h = 0;
        TRododUzVect::TRDVectLoadChecks checks;
        checks.Judge = [&](std::string& Why) {
            return CanvasForObjects(vect, vect->GetObjAntialias(), w, h, Why) &&
                   DrawnOnCanvas(vect, w, h, vect->GetObjAntialias(), Why);
        };
        checks.Prepare = [&](std::string& Why) { return SizeImage(vect, w, h, Why); };
        ok = vect->LoadFromFileRDV(FileName, checks);
        if (!ok) Reason = vect->GetLoadFailReason().empty() ? "not readable" : vect->GetLoadFailReason();
    } else if (FileType == kRDIOObjectsLayers && view) {
        ok = view->LayersLoadFromFile(FileName);
        if (!ok) Reason = "not a readable layers file: " + view->GetLayersLoadFailReason();
    } else if (FileType == kRDIOObjectsAll && vect) {
        // Its objects' drawing is judged by the view's own ALL load.
        ok = vect->LoadFromFileAll(FileName);
        if (!ok) Reason = vect->GetLoadFailReason();
    } else if (RDIOIsObjectsType(FileType)) {
        // No view that holds them: they are drawn into the image.
        ThroughImage = true;
        std::unique_ptr<TRododUzVect> temp = TemporaryView();
        // One opaque bitmap object over the whole picture is the drawing:
        // its pixels become the picture, not drawn onto a second one.
        bool covered = false, drawn = false;
        if (FileType == kRDIOObjectsRDV) {
            int w = 0, h = 0;
            ok = temp->LoadFromFileRDV(FileName) && CanvasForObjects(temp.get(), true, w, h, Reason);
            if (TRDBitmap* whole = ok ? temp->CoveringBitmap(w, h, true) : nullptr) {
                covered = true;
                ok = TakeCoveringBitmap(temp.get(), whole, Reason);
            } else if (ok && HoldImage(temp.get(), w, h, Reason)) {
                // Drawn on the picture as it is made; else it is sized, filled and drawn on.
                drawn = temp->DrawObjectsOnGround(w, h, clWhite, true);
                ok = drawn || FillImage(temp.get(), w, h, Reason, true);
            } else {
                ok = false;
            }
        } else if (FileType == kRDIOObjectsLayers) {
            temp->LayersMergedAfterLoad = true;
            ok = temp->LayersLoadFromFile(FileName) && MergeAllowed(temp.get(), Reason);
        } else {
            ok = temp->LoadFromFileAll(FileName, false) && MergeAllowed(temp.get(), Reason);
        }
        if (!ok && Reason.empty()) Reason = temp->GetLoadFailReason();
        if (!ok && Reason.empty()) Reason = temp->GetLayersLoadFailReason();
        if (!ok && Reason.empty()) Reason = "not readable";
        if (ok && FileType != kRDIOObjectsRDV) temp->LayersMergeAll();
        // The load's meter judges the drawing while it runs.
        if (ok && FileType != kRDIOObjectsLayers && !covered && !drawn) temp->CopyObjectsToBack(true);
        // A picture the load's meter refused while merging or drawing is not the image's.
        if (ok && RDLoadRefused()) ok = false, Reason = RDLoadRefusal();
        if (ok) {
            // The temporary view's picture is dropped with it: handed over,
            // not copied, unless the image keeps its rows in a class bitmap.
            TRDBitmap* drawn = temp->GetRDBitmap();
            // The objects' pictures are drawn: they go before a copy is made.
            temp->RemoveAllObjects();
            if (drawn->GetLocation() != rdTBitmap && Image->GetLocation() != rdTBitmap &&
                !Image->GetClassBitmapBorrowed())
                drawn->TransferImageTo(Image);
            else Image->Assign(drawn);
        }
        return ok;
    } else {
        Reason = "not a type of objects or layers";
    }
    return ok;
}

bool LoadFromStream(TRDIOView* View, TStream* Stream, int32_t FileType, std::string& Reason) {
    auto* vect = dynamic_cast<TRododUzVect*>(View);
    auto* view = dynamic_cast<TRododUzView*>(View);
    bool ok = false;
    if (FileType == kRDIOObjectsRDV && vect) {
        TRododUzVect::TRDVectLoadChecks checks;
        checks.Judge = [&](std::string& Why) {
            return DrawingAllowed(vect, vect->GetRDBitmap(), vect->GetObjAntialias(), Why);
        };
        ok = vect->LoadFromStreamRDV(Stream, checks);
        if (!ok) Reason = vect->GetLoadFailReason();
    } else if (FileType == kRDIOObjectsLayers && view) {
        ok = view->LayersLoadFromStream(Stream);
        if (!ok) Reason = "not a readable layers stream: " + view->GetLayersLoadFailReason();
    } else if (FileType == kRDIOObjectsAll && vect) {
        ok = vect->LoadFromStreamAll(Stream);
        if (!ok) Reason = vect->GetLoadFailReason();
    } else {
        // Nothing read is no success.
        Reason = "no view that holds them";
    }
    return ok;
}

// What escapes a load is its failure: memory that could not be had, or a
// stream or format error the readers raise.
template <class TLoad>
bool Caught(std::string& Reason, TLoad&& Load) {
    try {
        return Load();
    } catch (const std::bad_alloc&) {
        Reason = "out of memory";
    } catch (const std::exception& e) {
        Reason = *e.what() ? e.what() : "not readable";
    } catch (...) {
        Reason = "not readable";
    }
    return false;
}

} // namespace

bool RDLoadObjectsFromFile(TRDIOView* View, TRDBitmap* Image, const std::string& FileName, int32_t FileType,
                           bool& ThroughImage, std::string& Reason) {
    // Reading the file and drawing what it says, into a view or the image, are one load.
    TRDLoadScope whole;
    return Caught(Reason, [&] { return LoadFromFile(View, Image, FileName, FileType, ThroughImage, Reason); });
}

// Load reads the stream into a temporary view first, whose objects are drawn
// once and dropped.
bool RDVectAllDrawingAllowed(TRododUzVect* View, const std::function<bool(TRododUzVect*)>& Load, std::string& Reason) {
    TRDLoadTrial trial; // the load proper reads the file again and counts it then
    std::unique_ptr<TRododUzVect> temp = TemporaryView();
    if (!Load(temp.get())) {
        Reason = temp->GetLoadFailReason().empty() ? "not readable" : temp->GetLoadFailReason();
        return false;
    }
    return DrawnWithinTheMeter(temp.get(), temp->GetRDBitmap(), View->GetObjAntialias(), Reason);
}

bool RDVectDrawingAllowed(TRododUzVect* View, std::string& Reason) {
    return DrawingAllowed(View, View->GetRDBitmap(), View->GetObjAntialias(), Reason);
}

bool RDLoadObjectsFromStream(TRDIOView* View, TStream* Stream, int32_t FileType, std::string& Reason) {
    TRDLoadScope whole;
    const int64_t start = Stream->GetPosition();
    const bool ok = Caught(Reason, [&] { return LoadFromStream(View, Stream, FileType, Reason); });
    if (!ok) Stream->SetPosition(start);
    return ok;
}

} // namespace tess
