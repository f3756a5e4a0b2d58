// The transition painters that copy rectangles: parts of the new image put in
// place, stretched, slid or unrolled, and the push effects that move the
// previous frame along.
#include "imaging/view/transitionlist.h"

#include "platform/gdi/gdi.h"

#include <algorithm>

namespace tess {

namespace {

bool IsEmpty(const TRect& R) { return R.right <= R.left || R.bottom <= R.top; }

struct TPlanBuilder {
    TRDCopyPlan Plan;
    TPlanBuilder& Add(TRDCopyKind Kind, TRect Dest, TRect Source) {
        Plan.Steps[Plan.Count++] = {Kind, Dest, Source};
        return *this;
    }
    // Dest <- Source of the new image.
    TPlanBuilder& Copy(TRect Dest, TRect Source) { return Add(TRDCopyKind::FromTo, Dest, Source); }
    // A part of the new image at its own place.
    TPlanBuilder& Same(TRect R) { return Add(TRDCopyKind::FromTo, R, R); }
};

// The far edge of an unrolling strip that grows from 0 by P over a side of S.
int RollEdge(int P, int S) {
    if (P < S / 5) return P + P / 2;
    if (S < P + S / 5) return P + (S - P) / 2;
    return P + S / 10;
}

// The same for a strip that grows from the far side: D is where the finished part begins.
int RollEdgeFromEnd(int P, int S) {
    int d = S - P;
    if (S < d + S / 5) return d - P / 2;
    if (d < S / 5) return d - d / 2;
    return d - S / 10;
}

// A frame copying into itself: Source is read out before Dest is written.
void CopyWithin(TCanvas* Canvas, const TRect& Dest, const TRect& Source) {
    TBitmap part;
    part.SetPixelFormat(pf32bit); // the stretch reads 32-bit rows in place
    part.SetSize(Source.right - Source.left, Source.bottom - Source.top);
    BitBlt(part.GetCanvas()->GetHandle(), 0, 0, part.GetWidth(), part.GetHeight(), Canvas->GetHandle(), Source.left,
           Source.top, SRCCOPY);
    Canvas->CopyRect(Dest, part.GetCanvas(), Rect(0, 0, part.GetWidth(), part.GetHeight()));
}

} // namespace

void StretchCopyMirrored(TCanvas* Canvas, TRect DestRect, TBitmap* Bitmap, TRect SrcRect, bool MirrorH, bool MirrorV) {
    SrcRect.left = std::max<LONG>(SrcRect.left, 0);
    SrcRect.top = std::max<LONG>(SrcRect.top, 0);
    SrcRect.right = std::min<LONG>(SrcRect.right, Bitmap->GetWidth());
    SrcRect.bottom = std::min<LONG>(SrcRect.bottom, Bitmap->GetHeight());
    if (IsEmpty(SrcRect)) return;
    if (MirrorH) DestRect = Rect(DestRect.right + 1, DestRect.top, DestRect.left - 1, DestRect.bottom);
    if (MirrorV) DestRect = Rect(DestRect.left, DestRect.bottom + 1, DestRect.right, DestRect.top - 1);
    HDC dc = Canvas->GetHandle();
    SetStretchBltMode(dc, HALFTONE);
    StretchBlt(dc, DestRect.left, DestRect.top, DestRect.right - DestRect.left, DestRect.bottom - DestRect.top,
               Bitmap->GetCanvas()->GetHandle(), SrcRect.left, SrcRect.top, SrcRect.right - SrcRect.left,
               SrcRect.bottom - SrcRect.top, SRCCOPY);
}

TRDCopyPlan RDTransitionCopies(int N, const TRDTransitionMetrics& M) {
    const int W = M.W, H = M.H, Wp = M.Wp, Hp = M.Hp, E = M.E;
    const TRect all = Rect(0, 0, W, H);
    TPlanBuilder b;
    switch (N) {
    // The whole new image stretched into a growing rectangle.
    case 31: b.Copy(Rect(0, 0, Wp, H), all); break;
    case 32: b.Copy(Rect(W - Wp, 0, W, H), all); break;
    case 33: b.Copy(Rect(0, 0, W, Hp), all); break;
    case 34: b.Copy(Rect(0, H - Hp, W, H), all); break;
    case 35: b.Copy(Rect(0, 0, Wp, Hp), all); break;
    case 36: b.Copy(Rect(W - Wp, 0, W, Hp), all); break;
    case 37: b.Copy(Rect(0, H - Hp, Wp, H), all); break;
    case 38: b.Copy(Rect(W - Wp, H - Hp, W, H), all); break;
    case 47: b.Copy(Rect(0, (H - Hp) / 2, W, (H + Hp) / 2), all); break;
    case 48: b.Copy(Rect((W - Wp) / 2, 0, (W + Wp) / 2, H), all); break;
    // A growing part of the new image magnified into a shrinking rectangle.
    case 39: b.Copy(Rect(Wp - W, 0, W, H), Rect(W - Wp, 0, W, H)); break;
    case 40: b.Copy(Rect(0, 0, 2 * W - Wp, H), Rect(0, 0, Wp, H)); break;
    case 41: b.Copy(Rect(0, Hp - H, W, H), Rect(0, H - Hp, W, H)); break;
    case 42: b.Copy(Rect(0, 0, W, 2 * H - Hp), Rect(0, 0, W, Hp)); break;
    case 43: b.Copy(Rect(Wp - W, 0, 2 * W - Wp, H), Rect((W - Wp) / 2, 0, (W + Wp) / 2, H)); break;
    case 44: b.Copy(Rect(0, Hp - H, W, 2 * H - Hp), Rect(0, (H - Hp) / 2, W, (H + Hp) / 2)); break;
    case 45:
        b.Copy(Rect(0, 0, Wp / 2 + 1, H), Rect(0, 0, W / 2 + 1, H))
            .Copy(Rect(W - Wp / 2 - 1, 0, W, H), Rect(W / 2, 0, W, H));
        break;
    case 46:
        b.Copy(Rect(0, 0, W, Hp / 2 + 1), Rect(0, 0, W, H / 2 + 1))
            .Copy(Rect(0, H - Hp / 2 - 1, W, H), Rect(0, H / 2, W, H));
        break;
    case 69: b.Copy(Rect(0, 0, 2 * W - Wp, 2 * H - Hp), Rect(0, 0, Wp, Hp)); break;
    case 70: b.Copy(Rect(Wp - W, 0, W, 2 * H - Hp), Rect(W - Wp, 0, W, Hp)); break;
    case 71: b.Copy(Rect(0, Hp - H, 2 * W - Wp, H), Rect(0, H - Hp, Wp, H)); break;
    case 72: b.Copy(Rect(Wp - W, Hp - H, W, H), Rect(W - Wp, H - Hp, W, H)); break;
    case 73:
        b.Copy(Rect(Wp - W, Hp - H, 2 * W - Wp, 2 * H - Hp),
               Rect((W - Wp) / 2, (H - Hp) / 2, (W + Wp) / 2, (H + Hp) / 2));
        break;
    // A growing part of the new image at its own place.
    case 49: b.Same(Rect(0, 0, Wp, Hp)); break;
    case 50: b.Same(Rect(W - Wp, 0, W, Hp)); break;
    case 51: b.Same(Rect(0, H - Hp, Wp, H)); break;
    case 52: b.Same(Rect(W - Wp, H - Hp, W, H)); break;
    case 53: b.Same(Rect(0, (H - Hp) / 2, W, (H + Hp) / 2)); break;
    case 54: b.Same(Rect(0, 0, Wp / 2 + 1, H)).Same(Rect(W - Wp / 2 - 1, 0, W, H)); break;
    case 55: b.Same(Rect((W - Wp) / 2, 0, (W + Wp) / 2, H)); break;
    case 68: b.Same(Rect(0, 0, W, Hp / 2 + 1)).Same(Rect(0, H - Hp / 2 - 1, W, H)); break;
    // Build-up: the finished part, and one narrow slice stretched over the rest.
    case 56:
        b.Same(Rect(W - Wp, 0, W, H)).Copy(Rect(0, 0, W - Wp, H), Rect(std::max(W - Wp - W / E, 0), 0, W - Wp, H));
        break;
    case 57: b.Same(Rect(0, 0, Wp, H)).Copy(Rect(Wp, 0, W, H), Rect(Wp, 0, std::min(W / E + Wp, W), H)); break;
    case 58:
        b.Same(Rect(0, H - Hp, W, H)).Copy(Rect(0, 0, W, H - Hp), Rect(0, std::max(H - Hp - H / E, 0), W, H - Hp));
        break;
    case 59: b.Same(Rect(0, 0, W, Hp)).Copy(Rect(0, Hp, W, H), Rect(0, Hp, W, std::min(H / E + Hp, H))); break;
    // Unroll: a mirrored strip beyond the finished part.
    case 60: {
        int r = RollEdge(Wp, W);
        b.Add(TRDCopyKind::MirrorH, Rect(Wp, 0, r, H), Rect(r, 0, 2 * r - Wp, H)).Same(Rect(0, 0, Wp, H));
        break;
    }
    case 61: {
        int d = W - Wp, l = RollEdgeFromEnd(Wp, W);
        b.Add(TRDCopyKind::MirrorH, Rect(l, 0, d, H), Rect(2 * l - d, 0, l, H)).Same(Rect(W - Wp, 0, W, H));
        break;
    }
    case 62: {
        int r = RollEdge(Hp, H);
        b.Add(TRDCopyKind::MirrorV, Rect(0, Hp, W, r), Rect(0, r, W, 2 * r - Hp)).Same(Rect(0, 0, W, Hp));
        break;
    }
    case 63: {
        int d = H - Hp, l = RollEdgeFromEnd(Hp, H);
        b.Add(TRDCopyKind::MirrorV, Rect(0, l, W, d), Rect(0, 2 * l - d, W, l)).Same(Rect(0, H - Hp, W, H));
        break;
    }
    // The whole new image sliding in at full size.
    case 64: b.Copy(Rect(Wp - W, 0, Wp, H), all); break;
    case 65: b.Copy(Rect(W - Wp, 0, 2 * W - Wp, H), all); break;
    case 66: b.Copy(Rect(0, Hp - H, W, Hp), all); break;
    case 67: b.Copy(Rect(0, H - Hp, W, 2 * H - Hp), all); break;
    // The four quarters: top-left, bottom-left, bottom-right, top-right.
    case 74:
        b.Same(Rect(0, 0, Wp / 2 + 1, Hp / 2 + 1))
            .Same(Rect(0, H - Hp / 2 - 1, Wp / 2 + 1, H))
            .Same(Rect(W - Wp / 2 - 1, H - Hp / 2 - 1, W, H))
            .Same(Rect(W - Wp / 2 - 1, 0, W, Hp / 2 + 1));
        break;
    case 75:
        b.Copy(Rect(0, 0, Wp / 2 + 1, Hp / 2 + 1), Rect(0, 0, W / 2 + 1, H / 2 + 1))
            .Copy(Rect(0, H - Hp / 2, Wp / 2 + 1, H), Rect(0, H / 2 + 1, W / 2 + 1, H))
            .Copy(Rect(W - Wp / 2, H - Hp / 2, W, H), Rect(W / 2 + 1, H / 2 + 1, W, H))
            .Copy(Rect(W - Wp / 2, 0, W, Hp / 2 + 1), Rect(W / 2 + 1, 0, W, H / 2 + 1));
        break;
    case 76:
        b.Copy(Rect((Wp - W) / 2, 0, Wp / 2 + 1, H / 2 + 1), Rect(0, 0, W / 2 + 1, H / 2 + 1))
            .Copy(Rect(W / 2 - 1, (Hp - H) / 2, W, Hp / 2 + 1), Rect(W / 2 - 1, 0, W, H / 2 + 1))
            .Copy(Rect(W - Wp / 2, H / 2 - 1, W + (W - Wp) / 2, H), Rect(W / 2 + 1, H / 2 - 1, W, H))
            .Copy(Rect(0, H - Hp / 2, W / 2 + 1, H + (H - Hp) / 2), Rect(0, H / 2 + 1, W / 2 + 1, H));
        break;
    // Push and squeeze: the previous frame moves first, then a strip comes in.
    case 146:
        b.Add(TRDCopyKind::Within, Rect(0, 0, W - Wp, H), Rect(Wp, 0, W, H))
            .Copy(Rect(W - Wp, 0, W, H), Rect(0, 0, Wp, H));
        break;
    case 147:
        b.Add(TRDCopyKind::Within, Rect(Wp, 0, W, H), Rect(0, 0, W - Wp, H))
            .Copy(Rect(0, 0, Wp, H), Rect(W - Wp, 0, W, H));
        break;
    case 148:
        b.Add(TRDCopyKind::Within, Rect(0, 0, W, H - Hp), Rect(0, Hp, W, H))
            .Copy(Rect(0, H - Hp, W, H), Rect(0, 0, W, Hp));
        break;
    case 149:
        b.Add(TRDCopyKind::Within, Rect(0, Hp, W, H), Rect(0, 0, W, H - Hp))
            .Copy(Rect(0, 0, W, Hp), Rect(0, H - Hp, W, H));
        break;
    case 150:
        b.Add(TRDCopyKind::Within, Rect(0, 0, W - Wp, H), all).Copy(Rect(W - Wp, 0, W, H), Rect(0, 0, Wp, H));
        break;
    case 151: b.Add(TRDCopyKind::Within, Rect(Wp, 0, W, H), all).Copy(Rect(0, 0, Wp, H), Rect(W - Wp, 0, W, H)); break;
    case 152:
        b.Add(TRDCopyKind::Within, Rect(0, 0, W, H - Hp), all).Copy(Rect(0, H - Hp, W, H), Rect(0, 0, W, Hp));
        break;
    case 153: b.Add(TRDCopyKind::Within, Rect(0, Hp, W, H), all).Copy(Rect(0, 0, W, Hp), Rect(0, H - Hp, W, H)); break;
    default: break;
    }
    return b.Plan;
}

void RDPaintCopyEffect(int N, TCanvas* Canvas, TBitmap* ToBitmap, const TRect& Rect, int DetailFactor, int Percent) {
    TRDTransitionMetrics m = CalcTransitionMetrics(Rect, DetailFactor, Percent);
    if (m.W <= 0 || m.H <= 0) return;
    TRDCopyPlan plan = RDTransitionCopies(N, m);
    for (int i = 0; i < plan.Count; ++i) {
        const TRDCopyStep& s = plan.Steps[i];
        switch (s.Kind) {
        case TRDCopyKind::MirrorH:
        case TRDCopyKind::MirrorV:
            StretchCopyMirrored(Canvas, s.Dest, ToBitmap, s.Source, s.Kind == TRDCopyKind::MirrorH,
                                s.Kind == TRDCopyKind::MirrorV);
            break;
        case TRDCopyKind::Within:
            if (!IsEmpty(s.Dest) && !IsEmpty(s.Source)) CopyWithin(Canvas, s.Dest, s.Source);
            break;
        case TRDCopyKind::FromTo:
            if (!IsEmpty(s.Dest) && !IsEmpty(s.Source)) Canvas->CopyRect(s.Dest, ToBitmap->GetCanvas(), s.Source);
            break;
        }
    }
}

} // namespace tess
