#pragma once
// Vector drawings that cost what they are (drawings a user makes: shadowed
// boxes, long memos, text along a curve) and drawings that ask for far more
// than their few bytes (huge shadows, the widest pens, letters as large as the
// picture): the records, and the RDV files they make.

#include "imaging/vector/vectobject.h"
#include "tests/support/sizebombs.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace tess::test::drawings {

using bombs::Bytes;
using bombs::ObjectsFile;
using bombs::RepeatedObjectsFile;

inline LOGFONT FontOf(int Height) {
    LOGFONT lf{};
    lf.lfHeight = -Height;
    std::memcpy(lf.lfFaceName, "Arial", 6);
    return lf;
}

// Words of a text, Bytes long, drawn from a small vocabulary by a fixed seed.
inline std::string Words(size_t Bytes, uint32_t Seed = 1) {
    static const char* const kWords[] = {"the ",   "quick ",    "brown ",   "fox ",    "jumps ", "over ",
                                         "lazy ",  "dogs ",     "picture ", "colour ", "light ", "shadow ",
                                         "river ", "mountain ", "a ",       "of ",     "and ",   "in "};
    std::string s;
    uint32_t r = Seed;
    while (s.size() < Bytes) {
        r = r * 1103515245u + 12345u;
        s += kWords[(r >> 16) % (sizeof kWords / sizeof *kWords)];
        if ((r >> 8) % 23 == 0) s += "\n";
    }
    s.resize(Bytes);
    return s;
}

// Count filled boxes with soft shadows scattered over a Side x Side picture, one at its far corner.
inline std::vector<TRDVectObject> ShadowedBoxes(int Count, int Side = 2000) {
    std::vector<TRDVectObject> objects;
    uint32_t r = 99;
    auto next = [&](int N) {
        r = r * 1664525u + 1013904223u;
        return int((r >> 8) % uint32_t(N));
    };
    for (int i = 0; i < Count; ++i) {
        TRDVectObject o;
        o.Kind = vokBox;
        const int w = 60 + next(240), h = 60 + next(240);
        o.X1 = next(Side - w), o.Y1 = next(Side - h);
        o.X2 = i == Count - 1 ? Side - 1 : o.X1 + w, o.Y2 = i == Count - 1 ? Side - 1 : o.Y1 + h;
        if (i == Count - 1) o.X1 = o.X2 - w, o.Y1 = o.Y2 - h;
        o.PenColor = TColor(next(0xFFFFFF)), o.BrushColor = TColor(next(0xFFFFFF));
        o.PenWidth = 1 + next(3);
        o.BrushStyle = bsSolid;
        o.SoftShadow.Enabled = 1, o.SoftShadow.Radius = 4 + next(8);
        o.SoftShadow.ShadowX = 4 + next(8), o.SoftShadow.ShadowY = 4 + next(8);
        o.SoftShadow.Intensity = 60;
        objects.push_back(o);
    }
    return objects;
}

// A memo of Chars characters filling a Width x Height box.
inline TRDVectObject Memo(size_t Chars, int Width, int Height, int FontHeight = 12) {
    TRDVectObject o;
    o.Kind = vokMemo;
    o.X1 = 0, o.Y1 = 0, o.X2 = Width - 1, o.Y2 = Height - 1;
    o.PenColor = 0x202020, o.BrushColor = 0xFFFFFF, o.BrushStyle = bsClear;
    o.Text = Words(Chars);
    o.LogFont = FontOf(FontHeight);
    return o;
}

// Chars characters written along a wave across a Side x Side picture.
inline TRDVectObject CurveText(size_t Chars, int Side = 2000, int FontHeight = 12) {
    TRDVectObject o;
    o.Kind = vokText;
    o.X1 = 0, o.Y1 = 0, o.X2 = Side - 1, o.Y2 = Side - 1;
    o.PenColor = 0x202020, o.BrushStyle = bsClear, o.PenStyle = psClear;
    o.Text = Words(Chars, 7);
    for (char& c : o.Text)
        if (c == '\n') c = ' ';
    o.LogFont = FontOf(FontHeight);
    o.CurvePoints = {{0, 0}, {0.25, 1}, {0.5, 0}, {0.75, 1}, {1, 0.5}};
    return o;
}

// Files that ask for more drawing than a load may do, each a few KB. Their
// records repeat, so the deflated block packs them.
struct Sample {
    const char* Name;
    Bytes File;
};

inline TRDVectObject Covering(TRDVectKind Kind, int Side) {
    TRDVectObject o;
    o.Kind = Kind;
    o.X1 = 0, o.Y1 = 0, o.X2 = Side - 1, o.Y2 = Side - 1;
    o.PenColor = 0x2040C0, o.BrushColor = 0x30A030, o.BrushStyle = bsSolid;
    return o;
}

inline std::vector<Sample> HostileDrawings() {
    std::vector<Sample> files;
    TRDVectObject shadowed = Covering(vokEllipse, 2000);
    shadowed.SoftShadow.Enabled = 1, shadowed.SoftShadow.Radius = 200, shadowed.SoftShadow.ShadowX = 1000;
    files.push_back({"shadowed-ellipses.rdv", RepeatedObjectsFile(shadowed, 400)});
    // Boxes of every size whose records pay for a picture of 6000 x 6000, under shadowed ones.
    std::vector<TRDVectObject> poster = ShadowedBoxes(600, 6000);
    for (TRDVectObject& o : poster) o.SoftShadow.Enabled = 0;
    for (int i = 0; i < 40; ++i) {
        TRDVectObject big = Covering(vokBox, 6000);
        big.SoftShadow.Enabled = 1, big.SoftShadow.Radius = 100, big.SoftShadow.ShadowY = 500;
        poster.push_back(big);
    }
    files.push_back({"shadowed-poster.rdv", ObjectsFile(poster)});
    TRDVectObject blurred = Covering(vokText, 3000);
    blurred.Text = "blur", blurred.LogFont = FontOf(200), blurred.Transparency = 128;
    blurred.SoftShadow.Enabled = 1, blurred.SoftShadow.Radius = 60;
    files.push_back({"blurred-texts.rdv", RepeatedObjectsFile(blurred, 400)});
    TRDVectObject wide = Covering(vokBox, 3000);
    wide.BrushStyle = bsClear, wide.PenWidth = INT32_MAX;
    files.push_back({"widest-pens.rdv", RepeatedObjectsFile(wide, 2000)});
    std::vector<TRDVectObject> dotted;
    for (int i = 0; i < 1000; ++i) {
        TRDVectObject line = Covering(vokLine, 3000);
        line.X1 = i * 3, line.X2 = 2999 - i * 3, line.PenStyle = psDot;
        dotted.push_back(line);
    }
    files.push_back({"dotted-lines.rdv", ObjectsFile(dotted)});
    TRDVectObject filled = Covering(vokEllipse, 3000);
    filled.BrushStyle = bsDiagCross;
    files.push_back({"hatched-ellipses.rdv", RepeatedObjectsFile(filled, 2000)});
    TRDVectObject letters = Covering(vokText, 3000);
    letters.Text = std::string(2000, 'W'), letters.LogFont = FontOf(2000);
    files.push_back({"huge-letters.rdv", RepeatedObjectsFile(letters, 40)});
    TRDVectObject longText = Covering(vokText, 2000);
    longText.Text = std::string(4'000'000, 'x'), longText.LogFont = FontOf(40);
    files.push_back({"long-text.rdv", ObjectsFile({longText})});
    TRDVectObject longMemo = Memo(4'000'000, 2000, 2000, 40);
    longMemo.Text = std::string(4'000'000, 'w');
    longMemo.TextAlign = vaJustify;
    files.push_back({"long-memo.rdv", ObjectsFile({longMemo})});
    TRDVectObject curve = CurveText(0, 2000, 300);
    curve.Text = std::string(1'000'000, 'M');
    curve.CurveAngle = -10;
    files.push_back({"long-curve-text.rdv", ObjectsFile({curve})});
    return files;
}

inline std::vector<Sample> ValidDrawings() {
    return {
        {"shadowed-boxes-100.rdv", ObjectsFile(ShadowedBoxes(100))},
        {"shadowed-boxes-200.rdv", ObjectsFile(ShadowedBoxes(200))},
        {"shadowed-boxes-400.rdv", ObjectsFile(ShadowedBoxes(400))},
        {"memo-10000.rdv", ObjectsFile({Memo(10'000, 1400, 1400)})},
        {"memo-150000.rdv", ObjectsFile({Memo(150'000, 3200, 3200, 10)})},
        {"curve-text-150000.rdv", ObjectsFile({CurveText(150'000)})},
    };
}

// Long paths: one polyline of Points points zigzagging over a Side x Side
// picture, its segments running across the picture and climbing by a
// fraction of a pixel each (Closed: a filled polygon, with a thin pen, whose
// segments run down the picture).
inline TRDVectObject Zigzag(int Points, int Side = 1000, int Pen = 50, bool Closed = false) {
    TRDVectObject o = Covering(vokPolyline, Side);
    o.PenWidth = Closed ? 1 : Pen;
    o.BrushStyle = Closed ? bsSolid : bsClear;
    o.PolyClosed = Closed ? 1 : 0;
    o.PolyFrame = {0, 0, Side - 1, Side - 1};
    for (int i = 0; i < Points; ++i) {
        const int across = i % 2 ? Side - 1 : 0, along = int(int64_t(i) * (Side - 1) / std::max(Points - 1, 1));
        // A polygon's edges run down the picture: every row crosses them all.
        o.PolyPoints.push_back(Closed ? TPoint{along, across} : TPoint{across, along});
    }
    return o;
}

// One dotted polyline of Points points with a wide pen, zigzagging over a
// Side x Side picture: each segment runs across it.
inline TRDVectObject DottedZigzag(int Points, int Side = 3000, int Pen = 300) {
    TRDVectObject o = Zigzag(Points, Side, Pen);
    o.PenStyle = psDot;
    for (size_t i = 0; i < o.PolyPoints.size(); ++i)
        o.PolyPoints[i] = {int(i * 7919 % size_t(Side)), i % 2 ? Side - 1 : 0};
    return o;
}

// Count arcs over a Side x Side picture, their pens from PenLo to PenHi
// pixels wide, one over all of it.
inline std::vector<TRDVectObject> Arcs(int Count, int Side, int PenLo, int PenHi) {
    std::vector<TRDVectObject> arcs;
    uint32_t r = 7;
    auto next = [&](int N) {
        r = r * 1664525u + 1013904223u;
        return int((r >> 8) % uint32_t(N));
    };
    for (int i = 0; i < Count; ++i) {
        TRDVectObject o = Covering(vokArc, Side);
        o.BrushStyle = bsClear;
        if (i > 0) {
            const int w = Side / 20 + next(Side / 2), h = Side / 20 + next(Side / 2);
            o.X1 = next(Side - w), o.Y1 = next(Side - h), o.X2 = o.X1 + w - 1, o.Y2 = o.Y1 + h - 1;
        }
        o.PenWidth = PenLo + next(PenHi - PenLo + 1);
        o.PenColor = TColor(next(0xFFFFFF));
        o.ArcStart = next(628) / 100.0, o.ArcEnd = o.ArcStart + 1 + next(500) / 100.0;
        arcs.push_back(o);
    }
    return arcs;
}

} // namespace tess::test::drawings
