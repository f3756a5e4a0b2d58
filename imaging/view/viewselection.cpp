// The view's selection: the polygon operations, filling it into the mask,
// moving, the magic wand, the selection stream and stack, and the ants.
#include "imaging/view/rododuzview.h"

#include "imaging/core/canvas.h"
#include "imaging/core/pixelroutines.h"
#include "imaging/proc/magicwand.h"
#include "platform/classlib/graphics.h"
#include "platform/classlib/timer.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/tickcount.h"
#include "platform/sys/stream.h"
#include "platform/window/window.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tess {

TRDMask* TRododUzView::EnsureMask() {
    const int w = FImage->GetWidth(), h = FImage->GetHeight();
    const int depth = SelectionMaskDepth == 8 ? 8 : 1;
    TRDMask* m = FSelectionMask.get();
    if (m->BitsPerPixel != depth) {
        m->AllocateBits(w, h, depth);
    } else if (m->Width != w || m->Height != h) {
        // The image changed size under a selection: the selected pixels stay
        // selected, so a later operation still keeps to them.
        if (FSelectionExists) {
            m->Resize(w, h);
            m->SyncFull();
            m->SyncRect();
        } else {
            m->AllocateBits(w, h, depth);
        }
    }
    return m;
}

TRDMask* TRododUzView::GetSelectionMask() { return EnsureMask(); }

int TRododUzView::LayerX(int X) { return SelectionBase == rdsbClientArea ? CurrentLayer()->ClientToLayerX(X) : X; }
int TRododUzView::LayerY(int Y) { return SelectionBase == rdsbClientArea ? CurrentLayer()->ClientToLayerY(Y) : Y; }

void TRododUzView::RepaintSelection() {
    FBufferDirty = true;
    Paint();
}

void TRododUzView::SetSelectionOptions(TRDSelectionOptions Value) {
    FSelectionOptions = Value;
    FPolygon.Animated = (Value & RDSelOpt(rdsoAnimated)) != 0;
    FPolygon.Sizeable = (Value & RDSelOpt(rdsoSizeable)) != 0;
    Update();
}

void TRododUzView::SelectRect(int X1, int Y1, int X2, int Y2, int Op, bool Square, bool ShiftInside) {
    if (X1 == X2 || Y1 == Y2) return;
    if (SelectionBase == rdsbClientArea) {
        X1 = LayerX(X1), Y1 = LayerY(Y1), X2 = LayerX(X2), Y2 = LayerY(Y2);
    }
    const int w = FImage->GetWidth(), h = FImage->GetHeight();
    FSelectionExists = true;
    if (Op == 1 && !FPolygon.IsEmpty()) FPolygon.AddSeparator();
    else FPolygon.Clear();
    if (Op == 0) EnsureMask()->Empty();
    const double r = SelectionAspectRatio;
    if (Square && r == -1) {
        Y2 = Y1 + (X2 - X1);
    } else if (Square && r > 0) {
        Y2 = int(std::nearbyint(r * (X2 - X1))) + Y1;
        if (Y2 >= h) X2 = int(std::nearbyint((h - Y1 - 1 + X1 * r) / r));
        else if (Y2 < 0) X2 = int(std::nearbyint((X1 * r - Y1) / r));
    }
    if (ShiftInside) {
        auto shift = [](int& A, int& B, int Max) {
            int lo = std::min(A, B), hi = std::max(A, B), d = 0;
            if (hi > Max) d = Max - hi;
            if (lo + d < 0) d = -lo;
            A += d, B += d;
        };
        shift(X1, X2, w - 1);
        shift(Y1, Y2, h - 1);
    }
    if (X2 < X1) std::swap(X1, X2);
    if (Y2 < Y1) std::swap(Y1, Y2);
    X1 = std::clamp(X1, 0, std::max(w - 1, 0));
    Y1 = std::clamp(Y1, 0, std::max(h - 1, 0));
    X2 = std::clamp(X2, 0, w);
    Y2 = std::clamp(Y2, 0, h);
    FPolygon.AddRectangle(X1, Y1, X2, Y2);
    DrawSelection(false, true);
}

void TRododUzView::Select(int X1, int Y1, int X2, int Y2, int Op) {
    // A rectangle of no width or height selects nothing, and must not wipe
    // a selection that lives only in the mask.
    if (X1 == X2 || Y1 == Y2) return;
    SelectRect(X1, Y1, X2, Y2, Op, false, false);
    if (Op == 0) EnsureMask()->Empty();
    EndSelect();
    RepaintSelection();
}

void TRododUzView::AddSelPoint(int X, int Y) {
    if (SelectionBase == rdsbClientArea) {
        X = std::clamp(LayerX(X), 0, FImage->GetWidth());
        Y = std::clamp(LayerY(Y), 0, FImage->GetHeight());
    }
    FPolygon.AddPoint(X, Y);
    FSelectionExists = true;
    FPolygon.Visible = true;
    DrawSelection(false, true);
    RepaintSelection();
}

void TRododUzView::EndSelect() {
    TRDMask* m = EnsureMask();
    if (!FPolygon.IsEmpty()) m->AddPolygons(SelectionIntensity, FPolygon.GetPoints(), FPolygon.GetCount());
    if (m->IsEmpty()) {
        FSelectionExists = false;
        FPolygon.Clear();
    }
}

void TRododUzView::EndSelectPolygon(bool Add, bool DropLast) {
    if (DropLast && !FPolygon.IsEmpty()) {
        FPolygon.Points.pop_back();
        while (!FPolygon.IsEmpty() && RDIsSeparator(FPolygon.Points.back())) FPolygon.Points.pop_back();
    }
    if (!(Add && UseShiftKey)) EnsureMask()->Empty();
    EndSelect();
    Update();
    FPolyStroke = false;
    DoSelectionChange();
}

void TRododUzView::DeSelect() {
    if (FSelectionExists) {
        FSelectionExists = false;
        FPolygon.Visible = false;
        Paint();
    }
    FPolygon.Clear();
    EnsureMask()->Empty();
    FPolyStroke = FLassoStroke = FRectDrag = FEllipseDrag = false;
    FGripDrag = 0;
    FMoveState = -1;
    RestoreCursor();
    Update();
}

int TRododUzView::MoveSelectionBy(int State, int DX, int DY, bool Cut) {
    TRDMask* m = EnsureMask();
    if (FPolygon.IsRectangle()) m->Empty(); // rebuilt from the rectangle when the gesture ends
    else m->Translate(DX, DY, Cut);
    if (DX == 0 && DY == 0) return State;
    const int w = FImage->GetWidth(), h = FImage->GetHeight();
    auto limit = [Cut](int& D, int Lo, int Hi, int Max) {
        if (Cut) {
            if (Hi + D < 0) D = -Hi;
            if (Lo + D > Max) D = Max - Lo;
            return true;
        }
        if (Lo + D < 0) D = -Lo;
        if (Hi + D > Max) D = Max - Hi;
        return Lo + D >= 0 && Hi + D <= Max;
    };
    if (!FPolygon.IsEmpty()) {
        if (!limit(DX, FPolygon.X1, FPolygon.X2, w) || !limit(DY, FPolygon.Y1, FPolygon.Y2, h)) return State;
        FPolygon.X1 = std::clamp(FPolygon.X1 + DX, 0, w), FPolygon.X2 = std::clamp(FPolygon.X2 + DX, 0, w);
        FPolygon.Y1 = std::clamp(FPolygon.Y1 + DY, 0, h), FPolygon.Y2 = std::clamp(FPolygon.Y2 + DY, 0, h);
        for (auto& p : FPolygon.Points)
            if (!RDIsSeparator(p)) p = {std::clamp(p.X + DX, 0, w), std::clamp(p.Y + DY, 0, h)};
    }
    DrawSelection(false, true);
    return State;
}

void TRododUzView::MoveSelection(int DX, int DY) {
    MoveSelectionBy(0, DX, DY, (FSelectionOptions & RDSelOpt(rdsoCutBorders)) != 0);
    EndSelect();
}

void TRododUzView::SelectMagicWand(int X, int Y, bool Add) {
    if (SelectionBase == rdsbClientArea) X = LayerX(X), Y = LayerY(Y);
    const int w = FImage->GetWidth(), h = FImage->GetHeight();
    if (X < 0 || Y < 0 || X > w || Y > h) return;
    TRDMask* m = EnsureMask();
    switch (MagicWandMode) {
    case 0: {
        auto pts = RDMagicWandOutline(FImage.get(), X, Y, MagicWandMaxFilter, MagicWandTolerance);
        if (!pts.empty()) {
            FSelectionExists = true;
            if (Add && !FPolygon.IsEmpty()) FPolygon.AddSeparator();
            else FPolygon.Clear();
            for (const auto& p : pts) {
                if (RDIsSeparator(p)) FPolygon.AddSeparator();
                else FPolygon.AddPoint(std::clamp(p.X, 0, w), std::clamp(p.Y, 0, h));
            }
            if (!Add) m->Empty();
            EndSelect();
        }
        break;
    }
    case 1:
    case 2:
        if (!Add) FPolygon.Clear();
        if (MagicWandMode == 1)
            RDMagicWandFill(FImage.get(), X, Y, SelectionIntensity, m, MagicWandTolerance, MagicWandMaxFilter);
        else RDMagicWandGlobal(FImage.get(), X, Y, SelectionIntensity, m, MagicWandTolerance);
        FSelectionExists = !m->IsEmpty();
        break;
    default: return;
    }
    FPolygon.Visible = true;
    DrawSelection(false, true);
    RepaintSelection();
}

// ---- the selection stream

namespace {

void PutI32(TStream* S, int32_t V) { S->WriteBuffer(&V, 4); }
void PutU8(TStream* S, bool V) {
    uint8_t b = V ? 1 : 0;
    S->WriteBuffer(&b, 1);
}

// The mask of a selection made on a layer at (FromX, FromY), re-based on one at
// (ToX, ToY) and cut to its Width x Height image: what the mask held on the
// client area stays there. The stored mask is first placed at its layer's
// position, where what falls left of or above the origin is cut, as it would
// be on one canvas holding both layers; made straight into the new mask, so a
// layer far away costs no more than the masks themselves.
std::unique_ptr<TRDMask> RebasedMask(const TRDMask& Stored, int FromX, int FromY, int ToX, int ToY, int Width,
                                     int Height) {
    auto out = std::make_unique<TRDMask>();
    out->AllocateBits(Width, Height, Stored.BitsPerPixel);
    if (!out->Bits || Stored.IsEmpty()) return out;
    // Source column x lands at x + FromX - ToX; it is kept where x + FromX >= 0 too.
    auto span = [](int From, int To, int Size, int Target, int Lo, int Hi, int& First, int& Last) {
        const int64_t shift = int64_t(From) - To;
        const int64_t first = std::max({int64_t(Lo), -int64_t(From), -shift});
        const int64_t last = std::min({int64_t(Hi), int64_t(Size) - 1, int64_t(Target) - 1 - shift});
        First = int(first), Last = int(std::max(last, first - 1));
        return shift;
    };
    int x0, x1, y0, y1;
    const int64_t dx = span(FromX, ToX, Stored.Width, Width, Stored.X1, Stored.X2, x0, x1);
    const int64_t dy = span(FromY, ToY, Stored.Height, Height, Stored.Y1, Stored.Y2, y0, y1);
    for (int y = y0; y <= y1; ++y) {
        const uint8_t* src = Stored.GetScanline(y);
        uint8_t* dst = out->GetScanline(int(y + dy));
        if (Stored.BitsPerPixel == 8) {
            if (x1 >= x0) std::memcpy(dst + (x0 + dx), src + x0, size_t(x1 - x0 + 1));
            continue;
        }
        for (int x = x0; x <= x1; ++x)
            if (RDGetBit(src, x)) RDSetBit(dst, int(x + dx), true);
    }
    return out;
}

} // namespace

void TRododUzView::SaveSelectionToStream(TStream* Stream) {
    TRDMask* m = EnsureMask();
    PutI32(Stream, m->Width);
    PutI32(Stream, m->Height);
    PutI32(Stream, FPolygon.GetCount());
    if (!FPolygon.IsEmpty()) Stream->WriteBuffer(FPolygon.GetPoints(), int64_t(FPolygon.GetCount()) * 8);
    for (int v : {FPolygon.X1, FPolygon.Y1, FPolygon.X2, FPolygon.Y2}) PutI32(Stream, v);
    PutU8(Stream, FSelectionExists);
    PutI32(Stream, CurrentLayer()->PosX);
    PutI32(Stream, CurrentLayer()->PosY);
    PutI32(Stream, m->BitsPerPixel);
    for (int v : {m->X1, m->Y1, m->X2, m->Y2}) PutI32(Stream, v);
    PutU8(Stream, m->Full);
    if (m->Bits) Stream->WriteBuffer(m->Bits.get(), int64_t(m->RowLength) * m->Height);
}

bool TRododUzView::LoadSelectionFromStream(TStream* Stream, int Mode) {
    // Everything is read and checked before the selection is touched.
    const int64_t start = Stream->GetPosition(), avail = Stream->GetSize() - start;
    auto bad = [&] {
        Stream->SetPosition(start);
        return false;
    };
    int32_t head[3];
    if (avail < 12 || Stream->Read(head, 12) != 12) return bad();
    const int32_t mw = head[0], mh = head[1], count = head[2];
    if (count < 0 || int64_t(count) * 8 + 58 > avail) return bad();
    std::vector<TRDPoint> pts(static_cast<size_t>(count));
    if (count > 0 && Stream->Read(pts.data(), int64_t(count) * 8) != int64_t(count) * 8) return bad();
    uint8_t tail[46];
    if (Stream->Read(tail, 46) != 46) return bad();
    int32_t box[4], posX, posY, bpp, mbox[4];
    std::memcpy(box, tail, 16);
    const bool exists = tail[16] != 0;
    std::memcpy(&posX, tail + 17, 4);
    std::memcpy(&posY, tail + 21, 4);
    std::memcpy(&bpp, tail + 25, 4);
    std::memcpy(mbox, tail + 29, 16);
    const bool full = tail[45] != 0;
    if (mw <= 0 || mh <= 0 || (bpp != 1 && bpp != 8)) return bad();
    const int64_t rowLen = ((int64_t(mw) * bpp + 31) / 32) * 4;
    const int64_t left = Stream->GetSize() - Stream->GetPosition();
    if (rowLen * mh > left) return bad();
    auto mask = std::make_unique<TRDMask>();
    mask->AllocateBits(mw, mh, bpp);
    Stream->ReadBuffer(mask->Bits.get(), rowLen * mh);
    mask->Full = full;
    mask->SyncRect(); // the stored box is advisory; the rows decide
    (void)mbox;

    FPolygon.Points = std::move(pts);
    FPolygon.X1 = box[0], FPolygon.Y1 = box[1], FPolygon.X2 = box[2], FPolygon.Y2 = box[3];
    FSelectionExists = exists;
    FSelectionMask = std::move(mask);
    TRDMask* m = FSelectionMask.get();

    LockUpdate();
    const int iw = FImage->GetWidth(), ih = FImage->GetHeight();
    if (Mode == 2) {
        FPolygon.Clear();
        FSelectionMask = RebasedMask(*m, posX, posY, CurrentLayer()->PosX, CurrentLayer()->PosY, iw, ih);
        m = FSelectionMask.get();
        m->SyncFull();
        m->SyncRect();
    } else if (iw != mw || ih != mh) {
        if (!m->IsEmpty() && Mode == 1) {
            int dx = m->X2 >= iw ? (iw - 1) - m->X2 : 0, dy = m->Y2 >= ih ? (ih - 1) - m->Y2 : 0;
            if (dx != 0 || dy != 0) {
                m->Translate(dx, dy, false);
                for (auto& p : FPolygon.Points)
                    if (!RDIsSeparator(p)) p.X += dx, p.Y += dy;
                FPolygon.X1 += dx, FPolygon.X2 += dx, FPolygon.Y1 += dy, FPolygon.Y2 += dy;
            }
        }
        m->Resize(iw, ih);
        m->SyncFull();
        m->SyncRect();
    }
    if (m->IsEmpty()) {
        UnlockUpdate();
        DeSelect();
        return true;
    }
    FSelectionExists = true;
    FPolygon.Visible = true;
    DrawSelection(false, true);
    UnlockUpdate();
    Update();
    return true;
}

void TRododUzView::PushSelection() {
    auto s = std::make_unique<TMemoryStream>();
    SaveSelectionToStream(s.get());
    FSelectionStack.push_back(std::move(s));
}

bool TRododUzView::PopSelection(bool Remove, int Mode) {
    if (FSelectionStack.empty()) return false;
    TMemoryStream* s = FSelectionStack.back().get();
    s->SetPosition(0);
    LoadSelectionFromStream(s, Mode);
    if (Remove) FSelectionStack.pop_back();
    return true;
}

// ---- the ants

namespace {

struct TDashWalk {
    TCanvas* Canvas;
    TRDSelectionPolygon* Polygon;
    int Counter;
};

void DashPixel(int X, int Y, LPARAM Data) {
    auto* w = reinterpret_cast<TDashWalk*>(Data);
    const TColor c = w->Counter < 4 ? w->Polygon->SelectionColor1 : w->Polygon->SelectionColor2;
    SetPixelV(w->Canvas->GetHandle(), X, Y, COLORREF(c));
    if (w->Counter >= 7) w->Counter = 0;
    else ++w->Counter;
}

} // namespace

void TRododUzView::DrawSelectionRectangle(TCanvas* Canvas, int X1, int Y1, int X2, int Y2) {
    const int n = SelectionGridDivisions;
    if (n <= 1) return;
    if (X2 < X1) std::swap(X1, X2);
    if (Y2 < Y1) std::swap(Y1, Y2);
    Canvas->GetPen()->SetColor(0xA0A0A0);
    Canvas->GetPen()->SetMode(pmCopy);
    Canvas->GetPen()->SetStyle(psSolid);
    for (int k = 1; k < n; ++k) {
        const int y = Y1 + int(int64_t(k) * (Y2 - Y1) / n), x = X1 + int(int64_t(k) * (X2 - X1) / n);
        Canvas->MoveTo(X1, y);
        Canvas->LineTo(X2, y);
        Canvas->MoveTo(x, Y1);
        Canvas->LineTo(x, Y2);
    }
}

void TRododUzView::DrawSelectionGrips(TCanvas* Canvas, int X1, int Y1, int X2, int Y2) {
    TRDCanvas c(Canvas, true, true);
    c.GetPen()->SetColor(SelectionGripPenColor);
    c.GetPen()->SetStyle(psSolid);
    c.GetPen()->SetWidth(1);
    c.GetBrush()->SetColor(SelectionGripBrushColor);
    c.GetBrush()->SetStyle(SelectionGripBrushStyle);
    const int cx = (X1 + X2) / 2, cy = (Y1 + Y2) / 2, g = SelectionGripSize;
    const TPoint at[8] = {{X1, Y1}, {X2, Y1}, {X2, Y2}, {X1, Y2}, {X1, cy}, {X2, cy}, {cx, Y1}, {cx, Y2}};
    for (int k = 0; k < (SelectionSideGrips ? 8 : 4); ++k) {
        const TRect r{at[k].x - g, at[k].y - g, at[k].x + g, at[k].y + g};
        if (SelectionGripShape == 0) c.RectangleRect(r);
        else c.EllipseRect(r);
    }
}

void TRododUzView::EnableSelectionTimer(bool On) {
    if ((FHasOwner || GetParent()) && On) {
        if (!FSelectionTimer) {
            FSelectionTimer = std::make_unique<TTimer>(nullptr);
            FSelectionTimer->SetInterval(210);
            FSelectionTimer->SetOnTimer([this](TObject*) { DrawSelection(true, true); });
        }
        FSelectionTimer->SetEnabled(true);
    } else if (FSelectionTimer) {
        FSelectionTimer->SetEnabled(false);
    }
}

void TRododUzView::DrawSelection(bool FromTimer, bool CheckLock) {
    if (!HasParentWindow()) return;
    // The delayed filter comes back even when the outline is not animated:
    // otherwise a delayed zoom would stay unfiltered for good.
    if (CountDownRedrawDelays()) Update();
    const bool delays = FFilterDelay > 0 || FAntsDelay > 0;
    if (!SelectionAnimation) {
        EnableSelectionTimer(delays);
        return;
    }
    const bool gesture = FPolyStroke || FRectDrag || FEllipseDrag || FGripDrag != 0;
    if (FPolygon.Animated && !gesture && FMoveState == -1 && FromTimer) {
        FPolygon.Phase = FPolygon.Phase >= 9 ? 0 : FPolygon.Phase + 1;
        ++FOutlinePhase;
    }
    // The timer runs while there is something to animate or a delayed redraw is pending.
    EnableSelectionTimer((FPolygon.Animated && FSelectionExists) || delays);
    if (FPaintLock > 0 || !FSelectionExists || !TRDView::HandleAllocated()) return;
    TWindowCanvas window(this);
    if (!window.Valid()) return;
    TCanvas& canvas = *window.Get();
    // A locked canvas is being drawn by someone else.
    if (CheckLock && canvas.GetLockCount() > 0) return;
    if (FPolygon.Visible && FPolygon.Sizeable && FPolygon.IsRectangle() && !FRectDrag && FMoveState == -1) {
        TRDLayer* l = CurrentLayer();
        const int x1 = l->LayerToClientX(FPolygon.X1), y1 = l->LayerToClientY(FPolygon.Y1);
        const int x2 = l->LayerToClientX(FPolygon.X2) - 1, y2 = l->LayerToClientY(FPolygon.Y2) - 1;
        DrawSelectionGrips(&canvas, x1, y1, x2, y2);
        DrawSelectionRectangle(&canvas, x1, y1, x2, y2);
    }
    TRDMask* m = EnsureMask();
    const bool antsHeld = HideAntsWhileMoving && FAntsDelay > 0;
    if (!m->IsEmpty() && !gesture && FMoveState == -1 && !antsHeld) {
        const int32_t* r = CurrentLayer()->DrawnRect;
        const DWORD t0 = GetTickCount();
        m->DrawOutline(&canvas, r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], FOutlinePhase, FPolygon.SelectionColor2,
                       FPolygon.SelectionColor1);
        const DWORD t = GetTickCount() - t0;
        if (SelectionAnimationInterval < 0 && FSelectionTimer)
            FSelectionTimer->SetInterval(
                unsigned(std::max<int64_t>(210, int64_t(t) * 100 / -SelectionAnimationInterval)));
    } else if (FPolygon.Visible && !FPolygon.IsEmpty()) {
        TRDLayer* l = CurrentLayer();
        const auto& pts = FPolygon.Points;
        TDashWalk walk{&canvas, &FPolygon, FPolygon.Phase};
        if (FPolygon.IsRectangle()) {
            const int x1 = l->LayerToClientX(FPolygon.X1), y1 = l->LayerToClientY(FPolygon.Y1);
            const int x2 = l->LayerToClientX(FPolygon.X2) - 1, y2 = l->LayerToClientY(FPolygon.Y2) - 1;
            const TPoint c[5] = {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}, {x1, y1}};
            for (int k = 0; k < 4; ++k) {
                walk.Counter = FPolygon.Phase;
                LineDDA(c[k].x, c[k].y, c[k + 1].x, c[k + 1].y, DashPixel, LPARAM(&walk));
                if (OnDrawPolygon) OnDrawPolygon(this, 0, (k + 1) % 4, &canvas, c[k + 1].x, c[k + 1].y);
            }
        } else {
            size_t first = 0;
            for (size_t i = 0; i < pts.size(); ++i) {
                if (RDIsSeparator(pts[i])) {
                    first = i + 1;
                    continue;
                }
                const bool last = i + 1 >= pts.size() || RDIsSeparator(pts[i + 1]);
                if (last && FPolyStroke && i + 1 >= pts.size()) break;
                const TRDPoint& a = pts[i];
                const TRDPoint& b = last ? pts[first] : pts[i + 1];
                const int ax = l->LayerToClientX(a.X), ay = l->LayerToClientY(a.Y);
                LineDDA(ax, ay, l->LayerToClientX(b.X), l->LayerToClientY(b.Y), DashPixel, LPARAM(&walk));
                if (OnDrawPolygon) OnDrawPolygon(this, 0, int(i), &canvas, ax, ay);
            }
        }
    }
}

TRododUzView::TWindowCanvas::TWindowCanvas(TRododUzView* View) {
    if (!View->TRDView::HandleAllocated()) return;
    FDC = View->GetPaintDC();
    if (!FDC) {
        FWindow = View->TRDView::GetHandle();
        FDC = GetDC(FWindow);
        FOwn = FDC != nullptr;
    }
    if (FDC) FCanvas.SetHandle(FDC);
}

TRododUzView::TWindowCanvas::~TWindowCanvas() {
    FCanvas.SetHandle(nullptr);
    if (FOwn) ReleaseDC(FWindow, FDC);
}

} // namespace tess
