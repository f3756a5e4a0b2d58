#pragma once
// Vector object records for tests: a record of each kind whose every stored
// field differs from its default, and the check that two records agree in
// every stored field.
#include "imaging/vector/vectobject.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>

namespace tess {

inline LOGFONT Font(int Height, const char* Face) {
    LOGFONT lf;
    lf.lfHeight = Height;
    lf.lfWeight = 700;
    lf.lfItalic = 1;
    std::strncpy(lf.lfFaceName, Face, LF_FACESIZE - 1);
    return lf;
}

// A record of Kind whose every stored field differs from its default.
inline TRDVectObject Sample(TRDVectKind Kind, int Seed) {
    TRDVectObject o;
    o.Kind = Kind;
    o.X1 = 10 + Seed;
    o.Y1 = -20;
    o.X2 = 300;
    o.Y2 = 400 + Seed;
    o.AspectRatio = 1;
    o.SoftShadow = {1, 4.5, -3, 7, 60, TRGB{1, 2, 3}};
    o.Name = "object " + std::to_string(Seed);
    o.Reserved = {9, 8, 7, 6};
    o.PenColor = 0x123456;
    o.PenStyle = 2;
    o.PenWidth = 5;
    o.BrushColor = 0x654321;
    o.BrushStyle = 3;
    o.Flags = rdvfSelectable | rdvfVisible;
    o.Transparency = 128;
    o.Highlight = 1;
    o.FontQuality = vfqDraft;
    o.UserData.Adopt({1, 2, 3});
    o.Editable = 0;
    switch (Kind) {
    case vokLabelLine:
        o.LabelBrushColor = 0x00FF00;
        o.LabelBrushStyle = 1;
        o.LabelPosition = 0;
        o.LabelShape = vlsRoundRect;
        [[fallthrough]];
    case vokLine:
        o.StartShape = vleArrow;
        o.EndShape = TRDVectLineEnd(3); // beyond the named shapes: draws nothing
        o.ShapeWidth = 11;
        o.ShapeLength = 22;
        break;
    case vokArc:
        o.ArcStart = 0.25;
        o.ArcEnd = 1.5;
        break;
    case vokBitmap:
        o.BitmapIndex = 1;
        o.BitmapBorder = 1;
        o.Text = "picture";
        break;
    case vokRuler:
        o.RulerUnit = 3;
        o.RulerType = vrtTextAtStart;
        o.LogFont = Font(-14, "Serif");
        break;
    case vokPolyline:
        o.PolyPoints = {{1, 2}, {30, -4}, {7, 8}};
        o.PolyFrame = {0, -4, 30, 8};
        o.PolyClosed = 1;
        break;
    case vokAngle:
        o.AnglePoints = {TPoint{1, 2}, TPoint{3, 4}, TPoint{5, 6}};
        o.LogFont = Font(-9, "Mono");
        break;
    case vokMemo:
        o.Text = "ab\ncd";
        o.LogFont = Font(-12, "Sans");
        o.MemoCharFormats = std::vector<int32_t>{0, 1, 1, 0, 1};
        o.MemoFormats.resize(2);
        o.MemoFormats[0].SetFontName("Sans");
        o.MemoFormats[0].Count = 2;
        o.MemoFormats[1].FontHeight = -20;
        o.MemoFormats[1].Alignment = rdmaJustify;
        o.MemoFixedFormat = 0;
        o.AutoSize = 1;
        o.MemoLineSpacing = 3;
        o.MemoBorderColor = 0x0000FF;
        o.MemoBorderStyle = 2;
        o.TextAlign = vaCenter;
        o.MemoCharHeight = 17;
        o.MemoHasBitmap = 1;
        o.BitmapIndex = 0;
        o.BitmapBorder = 1;
        o.MemoMargins = {1.5, 2.5, 3.5, 4.5};
        o.MemoFillStyle = 5;
        break;
    case vokText:
    case vokExtension:
        o.TextAlign = vaRight;
        o.AutoSize = 1;
        o.Text = "hello";
        o.LogFont = Font(-16, "Sans Bold");
        o.CurvePoints = {{0.0, 0.5}, {0.5, 0.25}, {1.0, 0.5}};
        o.CurveAngle = 450;
        break;
    default: break;
    }
    return o;
}

inline void ExpectSameFields(const TRDVectObject& A, const TRDVectObject& B) {
    EXPECT_EQ(A.Kind, B.Kind);
    EXPECT_EQ(std::tie(A.X1, A.Y1, A.X2, A.Y2), std::tie(B.X1, B.Y1, B.X2, B.Y2));
    EXPECT_EQ(A.AspectRatio, B.AspectRatio);
    EXPECT_EQ(A.SoftShadow.Enabled, B.SoftShadow.Enabled);
    EXPECT_EQ(A.SoftShadow.Radius, B.SoftShadow.Radius);
    EXPECT_EQ(A.SoftShadow.ShadowX, B.SoftShadow.ShadowX);
    EXPECT_EQ(A.SoftShadow.ShadowY, B.SoftShadow.ShadowY);
    EXPECT_EQ(A.SoftShadow.Intensity, B.SoftShadow.Intensity);
    EXPECT_EQ(A.SoftShadow.Color, B.SoftShadow.Color);
    EXPECT_EQ(A.Name, B.Name);
    EXPECT_EQ(A.Reserved, B.Reserved);
    EXPECT_EQ(std::tie(A.PenColor, A.PenStyle, A.PenWidth), std::tie(B.PenColor, B.PenStyle, B.PenWidth));
    EXPECT_EQ(std::tie(A.BrushColor, A.BrushStyle, A.Flags), std::tie(B.BrushColor, B.BrushStyle, B.Flags));
    EXPECT_EQ(std::tie(A.Transparency, A.Highlight, A.FontQuality, A.Editable),
              std::tie(B.Transparency, B.Highlight, B.FontQuality, B.Editable));
    EXPECT_EQ(A.UserData.Owned(), B.UserData.Owned());
    EXPECT_EQ(std::tie(A.LabelBrushColor, A.LabelBrushStyle, A.LabelPosition, A.LabelShape),
              std::tie(B.LabelBrushColor, B.LabelBrushStyle, B.LabelPosition, B.LabelShape));
    EXPECT_EQ(std::tie(A.StartShape, A.EndShape, A.ShapeWidth, A.ShapeLength),
              std::tie(B.StartShape, B.EndShape, B.ShapeWidth, B.ShapeLength));
    EXPECT_EQ(A.ArcStart, B.ArcStart);
    EXPECT_EQ(A.ArcEnd, B.ArcEnd);
    EXPECT_EQ(std::tie(A.BitmapIndex, A.BitmapBorder), std::tie(B.BitmapIndex, B.BitmapBorder));
    EXPECT_EQ(A.Text, B.Text);
    ASSERT_EQ(A.LogFont.has_value(), B.LogFont.has_value());
    if (A.LogFont) {
        EXPECT_EQ(std::memcmp(&*A.LogFont, &*B.LogFont, sizeof(LOGFONT)), 0);
    }
    EXPECT_EQ(std::tie(A.TextAlign, A.AutoSize), std::tie(B.TextAlign, B.AutoSize));
    ASSERT_EQ(A.CurvePoints.size(), B.CurvePoints.size());
    for (size_t i = 0; i < A.CurvePoints.size(); ++i) {
        EXPECT_EQ(A.CurvePoints[i].X, B.CurvePoints[i].X);
        EXPECT_EQ(A.CurvePoints[i].Y, B.CurvePoints[i].Y);
    }
    if (!A.CurvePoints.empty()) {
        EXPECT_EQ(A.CurveAngle, B.CurveAngle);
    }
    EXPECT_EQ(A.MemoCharFormats, B.MemoCharFormats);
    ASSERT_EQ(A.MemoFormats.size(), B.MemoFormats.size());
    for (size_t i = 0; i < A.MemoFormats.size(); ++i)
        EXPECT_EQ(std::memcmp(&A.MemoFormats[i], &B.MemoFormats[i], kMemoFormatSize), 0); // count included
    EXPECT_EQ(std::tie(A.MemoFixedFormat, A.MemoLineSpacing, A.MemoBorderColor, A.MemoBorderStyle, A.MemoCharHeight),
              std::tie(B.MemoFixedFormat, B.MemoLineSpacing, B.MemoBorderColor, B.MemoBorderStyle, B.MemoCharHeight));
    EXPECT_EQ(std::tie(A.MemoHasBitmap, A.MemoFillStyle), std::tie(B.MemoHasBitmap, B.MemoFillStyle));
    EXPECT_EQ(A.MemoMargins, B.MemoMargins);
    EXPECT_EQ(std::tie(A.RulerUnit, A.RulerType), std::tie(B.RulerUnit, B.RulerType));
    EXPECT_EQ(A.PolyPoints, B.PolyPoints);
    EXPECT_EQ(std::tie(A.PolyFrame.left, A.PolyFrame.top, A.PolyFrame.right, A.PolyFrame.bottom, A.PolyClosed),
              std::tie(B.PolyFrame.left, B.PolyFrame.top, B.PolyFrame.right, B.PolyFrame.bottom, B.PolyClosed));
    EXPECT_EQ(A.AnglePoints, B.AnglePoints);
}

} // namespace tess
