#include "imaging/proc/rododuzproc.h"

#include "imaging/core/bitmap.h"
#include "imaging/core/mask.h"
#include "imaging/core/pixelroutines.h"
#include "imaging/proc/dialogparams.h"
#include "imaging/proc/shearrotation.h"
#include "platform/classlib/extctrls.h"
#include "platform/classlib/graphics.h"
#include "platform/sys/scopeguard.h"
#include "platform/sys/stream.h"
#include "platform/sys/sysutils.h"

#include <algorithm>

namespace tess {
namespace {

// Per current format, the formats an operation's requirement is met with,
// best first.
constexpr TRDPixelFormat ConversionPreferences[RDPixelFormatCount][6] = {
    /* rdNull   */ {},
    /* rd1g     */ {rd8g, rd16g, rd32f, rd24RGB},
    /* rd8p     */ {rd24RGB, rdCMYK, rdRGB48, rdCIELab},
    /* rd8g     */ {rd16g, rd32f, rd24RGB, rdCMYK, rdRGB48},
    /* rd16g    */ {rd32f, rd8g, rdRGB48, rd24RGB, rdCMYK},
    /* rd24RGB  */ {rdCMYK, rdCIELab, rdRGB48, rd8p, rd16g, rd8g},
    /* rd32f    */ {rd16g, rd8g, rd24RGB, rdRGB48, rdCIELab},
    /* rdCMYK   */ {rd24RGB, rdRGB48, rdCIELab, rd8g},
    /* rdRGB48  */ {rd24RGB, rdCMYK, rdCIELab, rd16g},
    /* rdCIELab */ {rd24RGB, rdCMYK, rdRGB48, rd8g},
    /* rd32RGB  */ {rd24RGB, rdCMYK, rdRGB48, rd8g},
};

bool InSet(TRDPixelFormats Formats, int Format) { return (Formats >> Format) & 1; }

} // namespace

TRododUzProc::TEntry::TEntry() = default;
TRododUzProc::TEntry::TEntry(TEntry&&) noexcept = default;
TRododUzProc::TEntry& TRododUzProc::TEntry::operator=(TEntry&&) noexcept = default;
TRododUzProc::TEntry::~TEntry() = default;

TRododUzProc::TRododUzProc(TComponent* AOwner)
    : TComponent(AOwner), AutoUndo(AOwner != nullptr), FPreviewFont(std::make_unique<TFont>()),
      FDialogParams(std::make_unique<TIPDialogParams>()) {
    OwnEmptyBitmap();
}

TRododUzProc::~TRododUzProc() { DetachView(); }

void TRododUzProc::SetPreviewFont(TFont* Value) {
    if (Value) FPreviewFont->Assign(Value);
}

// ---- attachment

void TRododUzProc::OwnEmptyBitmap() {
    FOwnedWork = std::make_unique<TRDBitmap>();
    FWork = FOwnedWork.get();
}

// The working bitmap stays the wrapper until the caller replaces it.
void TRododUzProc::ForgetTImage() {
    if (FImage) RemoveFreeNotification(FImage);
    FImage = nullptr;
    FLegacy = nullptr;
}

void TRododUzProc::DetachView() {
    if (!FView) return;
    FView->RemoveBitmapChangeEvent(FListener);
    if (TComponent* c = FView->GetViewComponent()) RemoveFreeNotification(c);
    FListener = -1;
    FView = nullptr;
}

void TRododUzProc::SetAttachedTImage(TImage* Value) {
    if (!Value) {
        // Only an attached image is let go of; a view stays as it is.
        if (!FImage) return;
        ForgetTImage();
        FSelectionWork.reset();
        OwnEmptyBitmap(); // the wrapper goes; the picture keeps its pixels
        return;
    }
    DetachView();
    ForgetTImage();
    FSelectionWork.reset();
    FImage = Value;
    FLegacy = Value->GetPicture()->GetBitmap();
    FOwnedWork = std::make_unique<TRDBitmap>();
    FOwnedWork->EncapsulateTBitmap(FLegacy, true);
    FWork = FOwnedWork.get();
    FreeNotification(Value);
}

void TRododUzProc::SetAttachedRododUz(TRDProcView* Value) {
    DetachView();
    ForgetTImage();
    FSelectionWork.reset();
    if (!Value) {
        OwnEmptyBitmap();
        return;
    }
    FView = Value;
    FWork = Value->GetRDBitmap();
    if (FWork) FOwnedWork.reset();
    else OwnEmptyBitmap();
    if (TComponent* c = Value->GetViewComponent()) FreeNotification(c);
    FListener = Value->AddBitmapChangeEvent([this](TObject*, bool Destroying) { ViewBitmapChanged(Destroying); });
}

// A destroyed view leaves an owned empty bitmap, never a dangling reference.
void TRododUzProc::ViewBitmapChanged(bool Destroying) {
    if (!FView) return;
    if (Destroying) {
        FListener = -1;
        FView = nullptr;
        OwnEmptyBitmap();
        return;
    }
    FWork = FView->GetRDBitmap();
    if (FWork) FOwnedWork.reset();
    else OwnEmptyBitmap();
}

void TRododUzProc::SetAttachedRDBitmap(TRDBitmap* Bitmap) {
    if (!Bitmap && (FView || FImage)) {
        if (FView) FView->RemoveBitmapChangeEvent(FListener);
        FListener = -1;
        return;
    }
    DetachView();
    ForgetTImage();
    FOwnedWork.reset();
    FWork = Bitmap;
}

void TRododUzProc::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation == TOperation::opRemove && FView && AComponent == FView->GetViewComponent()) {
        FView->RemoveBitmapChangeEvent(FListener);
        FListener = -1;
        FView = nullptr;
        OwnEmptyBitmap();
    }
    // The working bitmap wraps the image's pixels: never keep it past the image.
    if (Operation == TOperation::opRemove && FImage && AComponent == FImage) {
        FImage = nullptr;
        FLegacy = nullptr;
        OwnEmptyBitmap();
    }
}

TColor TRododUzProc::GetBackground() const { return FView ? FView->GetBackground() : FBackground; }

void TRododUzProc::SetBackground(TColor Value) {
    if (FView) FView->SetBackground(Value);
    else FBackground = Value;
}

// ---- the operation frame

bool TRododUzProc::ReachableFormat(TRDPixelFormats Formats, TRDPixelFormat& Target) const {
    TRDPixelFormat current = FWork->GetPixelFormat();
    if (Formats == 0 || InSet(Formats, current)) {
        Target = current;
        return true;
    }
    if (!AutoConvertFormat) return false;
    for (TRDPixelFormat f : ConversionPreferences[current])
        if (f != rdNull && InSet(Formats, f)) {
            Target = f;
            return true;
        }
    for (int f = RDPixelFormatCount - 1; f >= 0; --f)
        if (InSet(Formats, f)) {
            Target = TRDPixelFormat(f);
            return true;
        }
    return false;
}

bool TRododUzProc::CheckFormats(TRDPixelFormats Formats) {
    TRDPixelFormat target;
    if (!ReachableFormat(Formats, target)) return false;
    if (target != FWork->GetPixelFormat()) FWork->SetPixelFormat(target);
    return true;
}

bool TRododUzProc::CanProcess(TRDPixelFormats Formats) { return FWork && CheckFormats(Formats); }

void TRododUzProc::RefreshTarget() {
    // A class-library bitmap holds no alpha.
    if (FLegacy && FWork) FWork->RemoveAlphaChannel(false, 0xFFFFFF);
    if (FView) {
        FView->Update();
        FView->ImageChange();
    } else if (FLegacy) {
        FLegacy->SetModified(true);
    }
}

void TRododUzProc::DoFinishWork() {
    if (OnProgress) OnProgress(this, 100);
    if (OnFinishWork) OnFinishWork(this);
}

bool TRododUzProc::GetSelectionInfo(int& X1, int& Y1, int& X2, int& Y2, const TRDPoint*& Points, int& PointCount,
                                    TRDMask*& Mask) {
    Points = nullptr;
    PointCount = 0;
    Mask = FView ? FView->GetSelectionMask() : nullptr;
    X1 = Y1 = 0;
    X2 = FWork ? FWork->GetWidth() : 0;
    Y2 = FWork ? FWork->GetHeight() : 0;
    if (!FView || !FView->HasSelection()) return false;
    if (Mask && !Mask->IsEmpty()) X1 = Mask->X1, Y1 = Mask->Y1, X2 = Mask->X2 + 1, Y2 = Mask->Y2 + 1;
    Points = FView->GetSelectionPoints();
    PointCount = FView->GetSelectionPointCount();
    return true;
}

bool TRododUzProc::StartWithUndo(TRDPixelFormats Formats, const std::string& Caption) {
    TRDPixelFormat target;
    if (!FWork || !ReachableFormat(Formats, target)) return false;
    if (AutoUndo) SaveUndoCaptioned(Caption, rduImage);
    return CheckFormats(Formats);
}

bool TRododUzProc::BeginOperation(TRDPixelFormats Formats, int& X1, int& Y1, int& X2, int& Y2,
                                  const std::string& Caption, TRDBitmap*& WorkBitmap, TRDMask*& Mask) {
    // Refused operations leave no undo entry, and the entry holds the image
    // as it was before any format conversion.
    if (!StartWithUndo(Formats, Caption)) return false;
    const TRDPoint* points;
    int pointCount;
    GetSelectionInfo(X1, Y1, X2, Y2, points, pointCount, Mask);
    if (!Mask || Mask->IsEmpty()) {
        WorkBitmap = FWork;
        return true;
    }
    int w = Mask->X2 - Mask->X1 + 1, h = Mask->Y2 - Mask->Y1 + 1;
    FSelectionWork = std::make_unique<TRDBitmap>(w, h, FWork->GetPixelFormat());
    FWork->CopyPaletteTo(FSelectionWork.get());
    FWork->CopyRectTo(FSelectionWork.get(), Mask->X1, Mask->Y1, 0, 0, w, h);
    WorkBitmap = FSelectionWork.get();
    X1 = Y1 = 0, X2 = w, Y2 = h;
    return true;
}

void TRododUzProc::EndOperation(TRDBitmap* WorkBitmap, TRDMask* Mask) {
    if (WorkBitmap && WorkBitmap != FWork && Mask) {
        RDCopyWithMask(Mask, FWork, WorkBitmap, false, true, false);
        if (WorkBitmap->HasAlphaChannel() && !WorkBitmap->GetAlphaChannel()->FullFlag) {
            RDCopyAlphaWithMask(Mask, FWork, WorkBitmap, false, true);
            FWork->GetAlphaChannel()->FullFlag = false;
        }
    }
    if (WorkBitmap == FSelectionWork.get()) FSelectionWork.reset();
    RefreshTarget();
}

// ---- undo and redo

bool TRododUzProc::Capture(TRDUndoSource Source, TEntry& Entry) {
    Entry.Source = Source;
    if (Source == rduImage) {
        if (FWork->GetWidth() < 2 || FWork->GetHeight() < 2) return false;
        Entry.Image = std::make_unique<TRDBitmap>();
        Entry.Image->FileThreshold = 0;
        Entry.Image->SetLocation(UndoLocation);
        Entry.Image->Assign(FWork);
        Entry.LayerIndex = FView ? FView->GetCurrentLayer() : -1;
        return true;
    }
    if (!FView || Source == rduUnknown) return false;
    Entry.State = std::make_unique<TMemoryStream>();
    return FView->SaveState(Source, Entry.State.get());
}

void TRododUzProc::Push(std::vector<TEntry>& List, TEntry Entry, std::vector<TEntry>* Evicted) {
    while (!List.empty() && int(List.size()) >= FUndoLimit) {
        if (Evicted) Evicted->push_back(std::move(List.front()));
        List.erase(List.begin());
    }
    List.push_back(std::move(Entry));
}

void TRododUzProc::SaveUndo(TRDUndoSource Source) {
    if (FUndoLimit <= 0) return;
    if (Source == rduImage && !CanProcess(0)) return;
    TEntry e;
    if (Capture(Source, e)) {
        FUndoEvicted.clear();
        Push(FUndo, std::move(e), FKeepEvicted ? &FUndoEvicted : nullptr);
        FTakeBackPush = ++FUndoPushes;
    }
    if (OnSaveUndo) OnSaveUndo(this, Source);
}

void TRododUzProc::SaveUndoKeepingEvicted(TRDUndoSource Source) {
    FKeepEvicted = true;
    TScopeGuard reset([&] { FKeepEvicted = false; });
    SaveUndo(Source);
}

bool TRododUzProc::TakeBackUndo(uint64_t Push) {
    if (Push == 0 || Push != FTakeBackPush || FUndo.empty()) return false;
    FUndo.pop_back();
    FUndo.insert(FUndo.begin(), std::make_move_iterator(FUndoEvicted.begin()),
                 std::make_move_iterator(FUndoEvicted.end()));
    FUndoEvicted.clear();
    FTakeBackPush = 0;
    return true;
}

void TRododUzProc::KeepUndoPush(uint64_t Push) {
    if (Push == 0 || Push != FTakeBackPush) return;
    FUndoEvicted.clear();
    FTakeBackPush = 0;
}

void TRododUzProc::ClearAllUndo() {
    FUndo.clear();
    FUndoEvicted.clear();
    FTakeBackPush = 0;
}

void TRododUzProc::SaveUndoCaptioned(const std::string& Caption, TRDUndoSource Source) {
    if (!CanProcess(0) || FWork->GetWidth() < 2 || FWork->GetHeight() < 2) return;
    uint64_t pushes = FUndoPushes;
    SaveUndo(Source);
    if (FUndoPushes != pushes) FUndo.back().Caption = Caption;
}

void TRododUzProc::SaveRedo(TRDUndoSource Source) {
    if (FUndoLimit <= 0) return;
    if (Source == rduImage && !CanProcess(0)) return;
    TEntry e;
    if (Capture(Source, e)) Push(FRedo, std::move(e));
}

void TRododUzProc::Restore(TEntry& Entry) {
    switch (Entry.Source) {
    case rduImage: {
        TRDBitmap* target = FWork;
        if (FView && Entry.LayerIndex >= 0 && FView->GetLayerCount() > 0) {
            int i = std::clamp(Entry.LayerIndex, 0, FView->GetLayerCount() - 1);
            if (TRDBitmap* layer = FView->GetLayerBitmap(i)) target = layer;
        }
        target->Assign(Entry.Image.get());
        RefreshTarget();
        return;
    }
    case rduUnknown: return;
    default:
        if (!FView || !Entry.State) return;
        Entry.State->Seek(0, TSeekOrigin::soBeginning);
        FView->LoadState(Entry.Source, Entry.State.get());
        if (Entry.Source == rduLayer || Entry.Source == rduFullLayer) FView->Update();
        return;
    }
}

void TRododUzProc::UndoAt(int Position, bool SaveRedoFirst) {
    if (!CanProcess(0) || Position < 0 || Position >= int(FUndo.size())) return;
    TEntry& e = FUndo[FUndo.size() - size_t(Position) - 1];
    if (SaveRedoFirst) SaveRedo(e.Source);
    Restore(e);
}

// Every kind of entry is restored, as undo restores it.
void TRododUzProc::RedoAt(int Position) {
    if (!CanProcess(0) || Position < 0 || Position >= int(FRedo.size())) return;
    Restore(FRedo[FRedo.size() - size_t(Position) - 1]);
}

void TRododUzProc::ClearLastRedo() {
    if (!FRedo.empty()) FRedo.pop_back();
}

void TRododUzProc::ClearUndoAt(int Position) {
    if (Position < 0 || Position >= int(FUndo.size())) return;
    FUndo.erase(FUndo.end() - Position - 1);
    FUndoEvicted.clear();
    FTakeBackPush = 0;
}

TRDUndoSource TRododUzProc::GetUndoSource(int Index) const {
    return Index >= 0 && Index < int(FUndo.size()) ? FUndo[size_t(Index)].Source : rduUnknown;
}

std::string TRododUzProc::GetUndoCaption(int Position) const {
    if (Position < 0 || Position >= int(FUndo.size())) return {};
    return FUndo[FUndo.size() - size_t(Position) - 1].Caption;
}

// ---- operations

void TRododUzProc::Rotate(double Angle, bool AntiAlias, TRDRotateQuality Quality, TColor Background) {
    if (Angle == 0 || !CanProcess(0)) return;
    if (AutoUndo) SaveUndoCaptioned("Rotate " + FloatToStr(Angle), rduImage);
    if (Background == -1) Background = GetBackground();
    TRDBitmap* image = FWork;
    std::unique_ptr<TRDBitmap> alpha;
    if (image->HasAlphaChannel()) {
        alpha = std::make_unique<TRDBitmap>();
        alpha->Assign(image->GetAlphaChannel());
    }
    const TRDPixelFormat format = image->GetPixelFormat();
    if (AntiAlias && format == rd24RGB && Quality != rqShear && !RDIsRightAngle(Angle)) {
        if (alpha) RDRotateQuality8(alpha.get(), 0, Quality, Angle);
        RDRotateQuality24(image, Background, Quality, this, OnProgress, Angle);
    } else if (AntiAlias && format == rd1g) {
        if (alpha) RDRotate8Bit(alpha.get(), 0, Angle);
        RDRotateShear(image, Angle, true, RDColorToRGB(Background), this, OnProgress);
    } else if (AntiAlias && format == rd24RGB) {
        if (alpha) RDRotateShear8(alpha.get(), Angle, true, 0, this, OnProgress);
        RDRotateShear(image, Angle, true, RDColorToRGB(Background), this, OnProgress);
    } else {
        if (alpha) RDRotateNearest(alpha.get(), 0, nullptr, nullptr, Angle);
        RDRotateNearest(image, Background, this, OnProgress, Angle);
    }
    if (alpha) image->GetAlphaChannel()->Assign(alpha.get());
    RefreshTarget();
    DoFinishWork();
}

bool TRododUzProc::GetHistogram(TRDHistogram& Histogram) {
    if (!CanProcess(RDFormatSet({rd24RGB}))) return false;
    int x1, y1, x2, y2, pointCount;
    const TRDPoint* points;
    TRDMask* mask;
    GetSelectionInfo(x1, y1, x2, y2, points, pointCount, mask);
    return tess::GetHistogram(FWork, mask, Histogram);
}

} // namespace tess
