#include "app/aboutpicture.h"

#include "platform/classlib/graphics.h"

namespace tess {

namespace {

// Colours as 0x00BBGGRR.
constexpr TColor kBackground = 0xF4EAE2;
constexpr TColor kFilm = 0x303030;
constexpr TColor kFilmHole = 0xF4EAE2;
constexpr TColor kBody = 0x4A4A4A;
constexpr TColor kBodyEdge = 0x202020;
constexpr TColor kGrip = 0x2E2E2E;
constexpr TColor kFlash = 0xE8E8E8;
constexpr TColor kShutter = 0x3030C0;

// Lens rings from the outside in: a dark barrel, then glass darkening towards
// the centre, and a highlight.
struct TRing {
    int Radius;
    TColor Color;
};
constexpr TRing kLensRings[] = {
    {30, 0x181818}, {26, 0x707070}, {23, 0x603018}, {19, 0x8A4A20}, {14, 0xB06A30}, {9, 0x5A2A10},
};

void Fill(TCanvas* C, TColor Color) {
    C->GetBrush()->SetColor(Color);
    C->GetPen()->SetColor(Color);
}

} // namespace

std::unique_ptr<TBitmap> NewAboutPicture() {
    auto bmp = std::make_unique<TBitmap>();
    bmp->SetPixelFormat(pf24bit);
    bmp->SetSize(kAboutPictureWidth, kAboutPictureHeight);
    TCanvas* c = bmp->GetCanvas();
    Fill(c, kBackground);
    c->FillRect(TRect{0, 0, kAboutPictureWidth, kAboutPictureHeight});

    // A strip of film behind the camera, with its sprocket holes.
    Fill(c, kFilm);
    c->Rectangle(0, 6, kAboutPictureWidth, 26);
    Fill(c, kFilmHole);
    for (int x = 4; x < kAboutPictureWidth; x += 12) c->Rectangle(x, 9, x + 6, 13);

    // The body, its grip, the flash and the shutter button.
    Fill(c, kBodyEdge);
    c->RoundRect(14, 30, 114, 90, 14, 14);
    Fill(c, kBody);
    c->RoundRect(16, 32, 112, 88, 12, 12);
    Fill(c, kGrip);
    c->RoundRect(16, 40, 30, 86, 6, 6);
    Fill(c, kFlash);
    c->Rectangle(90, 36, 106, 44);
    Fill(c, kShutter);
    c->RoundRect(36, 24, 50, 32, 4, 4);

    const int cx = 66, cy = 60;
    for (const TRing& r : kLensRings) {
        Fill(c, r.Color);
        c->Ellipse(cx - r.Radius, cy - r.Radius, cx + r.Radius, cy + r.Radius);
    }
    Fill(c, clWhite);
    c->Ellipse(cx - 9, cy - 11, cx - 3, cy - 5);
    return bmp;
}

} // namespace tess
