#include "imaging/vector/rododuzvect.h"

#include "imaging/core/utils.h"
#include "imaging/vector/vectpaint.h"
#include "platform/classlib/timer.h"

#include "imaging/vector/singlelineedit.h"
#include "imaging/vector/systemicon.h"
#include "imaging/vector/textcontrol.h"
#include "platform/classlib/edits.h"
#include "platform/classlib/graphics.h"
#include "platform/sys/stream.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace tess {

namespace {

// The system's hand icon: what a bitmap object shows until it is given a picture.
constexpr const char* kDefaultBitmapIcon = "32513";

} // namespace

TRododUzVect::TRododUzVect(TComponent* AOwner) : TRododUzView(AOwner) {
    // Both editors stay hidden until an object is edited in place.
    FTextEdit = new TRDEdit(this);
    FTextEdit->SetVisible(false);
    FMemoEdit = new TRDTextControl(this);
    FMemoEdit->SetVisible(false);
    HintFont = std::make_unique<TFont>();
    HintFont->SetColor(clBlack);
    HintFont->SetStyle(fsBold);
    HintBrush = std::make_unique<TBrush>();
    HintBrush->SetColor(0x60FFFF);
    HintBrush->SetStyle(bsSolid);
    GripOutline = std::make_unique<TPen>();
    GripOutline->SetColor(clBlack);
    GripOutline->SetStyle(psSolid);
    GripOutline->SetMode(pmCopy);
    GripOutline->SetWidth(1);
    GripFill = std::make_unique<TBrush>();
    GripFill->SetColor(0xBAFFFF);
    GripFill->SetStyle(bsSolid);
    TFont* font = GetCanvas()->GetFont();
    font->SetName("Arial");
    LOGFONT lf{};
    GetObject(font->GetHandle(), sizeof(lf), &lf);
    std::memset(lf.lfFaceName, 0, sizeof(lf.lfFaceName));
    std::memcpy(lf.lfFaceName, "Arial", 5);
    FDefault.LogFont = lf;
    FDefault.PenColor = font->GetColor();
    auto bitmap = RDDrawSystemIcon(kDefaultBitmapIcon, kVectDefaultBitmapSize, kVectDefaultBitmapSize);
    FStore.SetBitmap(FDefault, bitmap.get(), FShareBitmaps);
}

TRododUzVect::~TRododUzVect() {
    FDestroying = true;
    if (IsEditingText()) DeactivateTextEdit();
    FEditing = -1;
}

int TRododUzVect::Resolve(int hobj) const { return hobj == kVectLast ? GetObjectsCount() - 1 : hobj; }

TRDVectObject* TRododUzVect::GetObjRecord(int hobj) {
    if (hobj == kVectDefault) return &FDefault;
    hobj = Resolve(hobj);
    if (hobj < 0 || hobj >= GetObjectsCount()) return nullptr;
    return &FStore.Objects[hobj];
}

int TRododUzVect::AddObjectRecord(const TRDVectObject& Record) {
    const int h = FStore.Add(Record, FShareBitmaps);
    // The copy's extension object is a clone: it learns its view and handle.
    if (TRDVectExtension* e = FStore.Objects[h].Extension.Get()) {
        e->SetOwner(this);
        e->SetHandle(h);
    }
    return h;
}

void TRododUzVect::SetObjExtension(int hobj, std::unique_ptr<TRDVectExtension> Object) {
    TRDVectObject* o = GetObjRecord(hobj);
    if (!o) return;
    if (Object) {
        Object->SetOwner(this);
        Object->Attach();
        Object->SetHandle(hobj == kVectDefault ? -1 : Resolve(hobj));
    }
    o->Extension.Reset(std::move(Object));
    if (hobj != kVectDefault) Update();
}

void TRododUzVect::DoVectorialChanged() {
    FChangedSincePress = true;
    KeepObjUndoCopy();
    FBeforeChangeFired = false;
    if (OnVectorialChanged) OnVectorialChanged(this);
}

void TRododUzVect::DoSelectObject() {
    if (OnSelectObject) OnSelectObject(this);
}

void TRododUzVect::ClearObjects() {
    FPolyline = FAngle = -1;
    // The default object's bitmap outlives the objects, as the only entry.
    std::unique_ptr<TRDBitmap> kept;
    if (FStore.BitmapAt(FDefault.BitmapIndex)) kept = std::move(FStore.Bitmaps[FDefault.BitmapIndex].Bitmap);
    FStore = TRDVectStore{};
    FSelection.clear();
    FDefault.BitmapIndex = -1;
    if (kept) {
        FStore.Bitmaps.push_back({std::move(kept), 1});
        FDefault.BitmapIndex = 0;
    }
}

void TRododUzVect::RemoveAllObjects() {
    CancelVectorAction();
    SaveObjUndoBeforeChange();
    ClearObjects();
    DoVectorialChanged();
    Update();
}

void TRododUzVect::Assign(TObject* Source) {
    TRododUzView::Assign(Source);
    auto* source = dynamic_cast<TRododUzVect*>(Source);
    if ((Source && !source) || source == this) return;
    CancelVectorAction();
    ClearObjects();
    if (source) {
        source->CopyObjectsTo(this);
        SetMeasureScale(source->GetMeasureScale());
    }
    DoVectorialChanged();
    Update();
}

TRect TRododUzVect::GetObjectsExtents() {
    // One past a corner at the int limit does not fit in an int.
    int64_t right = 0, bottom = 0;
    for (const TRDVectObject& o : FStore.Objects) {
        right = std::max({right, int64_t(o.X1) + 1, int64_t(o.X2) + 1});
        bottom = std::max({bottom, int64_t(o.Y1) + 1, int64_t(o.Y2) + 1});
    }
    constexpr int64_t kMax = std::numeric_limits<int>::max();
    return TRect{0, 0, int(std::min(right, kMax)), int(std::min(bottom, kMax))};
}

void TRododUzVect::SetObjGripImage(TPicture* Value) {
    FGripImage->Assign(Value);
    if (const TGraphic* g = FGripImage->GetGraphic(); g && !g->GetEmpty())
        GripRadius = std::max(FGripImage->GetWidth(), FGripImage->GetHeight()) / 2;
    Invalidate();
}

void TRododUzVect::CopyObjectsTo(TRododUzVect* Dest) {
    for (int h : FStore.DrawOrder) {
        const TRDVectObject& o = FStore.Objects[h];
        TRDVectObject copy = o;
        copy.BitmapIndex = -1;
        const int nh = Dest->AddObjectRecord(copy);
        if (RDVectUsesBitmap(o))
            if (TRDBitmap* b = FStore.BitmapAt(o.BitmapIndex)) {
                // A bitmap of its own in the destination, never shared with one it already had.
                const bool share = Dest->FShareBitmaps;
                Dest->FShareBitmaps = false;
                Dest->SetObjBitmap(nh, b);
                Dest->FShareBitmaps = share;
            }
    }
    Dest->Update();
}

void TRododUzVect::SetObjUserData(int hobj, void* Data) {
    TRDVectObject* o = GetObjRecord(hobj);
    if (!o) return;
    o->UserData.SetData(Data);
    if (hobj != kVectDefault) Update();
}

void TRododUzVect::SetObjUserDataLength(int hobj, int Length) {
    TRDVectObject* o = GetObjRecord(hobj);
    if (!o) return;
    o->UserData.SetLength(Length);
    if (hobj != kVectDefault) Update();
}

void TRododUzVect::SetObjFont(int hobj, TFont* Font) {
    TRDVectObject* o = GetObjRecord(hobj);
    if (!o || !Font) return;
    LOGFONT lf{};
    GetObject(Font->GetHandle(), sizeof(lf), &lf);
    o->LogFont = lf;
    o->PenColor = Font->GetColor();
    if (hobj != kVectDefault) Update();
}

TFontStyles TRododUzVect::GetObjFontStyles(int hobj) {
    const TRDVectObject* o = GetObjRecord(hobj);
    return o && o->LogFont ? RDLogFontToFontStyles(&*o->LogFont) : 0;
}

// ---- shared bitmaps

void TRododUzVect::SetObjBitmap(int hobj, TRDBitmap* Bitmap) {
    if (TRDVectObject* o = GetObjRecord(hobj)) FStore.SetBitmap(*o, Bitmap, FShareBitmaps);
}

void TRododUzVect::SetObjBitmapICO(int hobj, const std::string& IconName, int Width, int Height) {
    if (!GetObjRecord(hobj)) return;
    std::unique_ptr<TRDBitmap> b = RDDrawSystemIcon(IconName, Width, Height);
    SetObjBitmap(hobj, b.get());
    if (hobj != kVectDefault) Update();
}

void TRododUzVect::SetObjBitmapIdx(int hobj, int Index) {
    if (TRDVectObject* o = GetObjRecord(hobj)) FStore.SetBitmapIdx(*o, Index, FShareBitmaps);
}

void TRododUzVect::CompactSharedBitmaps() { FStore.CompactBitmaps(FDefault); }

int TRododUzVect::GetSharedBitmapCount(int Index) const {
    return FStore.BitmapAt(Index) ? FStore.Bitmaps[Index].Count : 0;
}

// ---- selection

void TRododUzVect::SelectObject(int hobj) {
    const TRDVectObject* o = GetObjRecord(Resolve(hobj));
    if (!o || hobj == kVectDefault || !(o->Flags & rdvfSelectable)) return;
    // Listed twice, an object would survive one UnSelObject and be moved twice.
    if (IsSelObject(hobj)) return;
    FSelection.push_back(Resolve(hobj));
    DoSelectObject();
}

void TRododUzVect::UnSelObject(int hobj) {
    std::erase(FSelection, Resolve(hobj));
    DoSelectObject();
}

void TRododUzVect::UnSelAllObjects() {
    FSelection.clear();
    DoSelectObject();
    Invalidate();
}

bool TRododUzVect::IsSelObject(int hobj) const {
    return std::find(FSelection.begin(), FSelection.end(), Resolve(hobj)) != FSelection.end();
}

void TRododUzVect::SelectObjectsInRect(int X1, int Y1, int X2, int Y2) {
    // The selection marked by handle, so that each object is checked once, not
    // against the whole list.
    std::vector<char> marked;
    auto mark = [&] {
        marked.assign(FStore.Objects.size(), 0);
        for (int h : FSelection)
            if (h >= 0 && size_t(h) < marked.size()) marked[size_t(h)] = 1;
    };
    mark();
    for (int h : FStore.DrawOrder) {
        if (size_t(h) >= marked.size()) mark();
        if (marked[size_t(h)]) continue;
        const TRDVectObject& o = FStore.Objects[h];
        const int l = std::min(o.X1, o.X2), t = std::min(o.Y1, o.Y2);
        const int r = std::max(o.X1, o.X2), b = std::max(o.Y1, o.Y2);
        if (l < X1 || t < Y1 || r > X2 || b > Y2 || !(o.Flags & rdvfSelectable)) continue;
        FSelection.push_back(h);
        marked[size_t(h)] = 1;
        const size_t count = FSelection.size();
        DoSelectObject();
        // A handler that changed the selection gets its changes seen.
        if (FSelection.size() != count || FSelection.back() != h) mark();
    }
}

TRect TRododUzVect::GetSelectionBox() {
    TRDBitmap* image = GetRDBitmap();
    if (FSelection.empty()) return TRect{image->GetWidth(), image->GetHeight(), 0, 0};
    // Start from the first object, not from the image size: objects may lie
    // outside the image, and a box starting at its edges would reach them.
    const TRDVectObject& first = FStore.Objects[FSelection.front()];
    TRect r{first.X1, first.Y1, first.X1, first.Y1};
    for (int h : FSelection) {
        const TRDVectObject& o = FStore.Objects[h];
        r.left = std::min({r.left, o.X1, o.X2});
        r.top = std::min({r.top, o.Y1, o.Y2});
        r.right = std::max({r.right, o.X1, o.X2});
        r.bottom = std::max({r.bottom, o.Y1, o.Y2});
    }
    return r;
}

} // namespace tess
