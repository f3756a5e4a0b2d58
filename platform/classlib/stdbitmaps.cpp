// The program's own named bitmaps: check box and radio button glyphs and the
// folder glyph of the browse buttons. Each has its transparent colour in the
// bottom-left pixel, as glyphs drawn with the automatic transparent colour need.

#include "platform/classlib/stdbitmaps.h"

#include <cstring>

namespace tess {

namespace {

constexpr TColor kKey = clFuchsia;

struct GlyphLook {
    TColor border, face;
};

GlyphLook Look(bool down, bool hot) {
    if (down) return {TColor(RGB(49, 106, 197)), TColor(RGB(176, 196, 232))};
    if (hot) return {TColor(RGB(49, 106, 197)), TColor(RGB(232, 240, 252))};
    return {TColor(RGB(128, 128, 128)), clWhite};
}

void CheckBox(TBitmap* b, bool checked, bool down, bool hot) {
    b->SetPixelFormat(pf24bit);
    b->SetSize(13, 13);
    TCanvas* c = b->GetCanvas();
    c->GetBrush()->SetColor(kKey);
    c->FillRect(Rect(0, 0, 13, 13));
    GlyphLook l = Look(down, hot);
    c->GetPen()->SetColor(l.border);
    c->GetBrush()->SetColor(l.face);
    c->RoundRect(0, 0, 13, 13, 4, 4);
    if (checked) {
        c->GetPen()->SetColor(clBlack);
        for (int dy = 0; dy < 2; ++dy) {
            c->MoveTo(3, 6 + dy);
            c->LineTo(5, 8 + dy);
            c->LineTo(10, 3 + dy);
        }
    }
}

void Radio(TBitmap* b, bool checked, bool down, bool hot) {
    b->SetPixelFormat(pf24bit);
    b->SetSize(12, 12);
    TCanvas* c = b->GetCanvas();
    c->GetBrush()->SetColor(kKey);
    c->FillRect(Rect(0, 0, 12, 12));
    GlyphLook l = Look(down, hot);
    c->GetPen()->SetColor(l.border);
    c->GetBrush()->SetColor(l.face);
    c->Ellipse(0, 0, 12, 12);
    if (checked) {
        c->GetPen()->SetColor(clBlack);
        c->GetBrush()->SetColor(clBlack);
        c->Ellipse(4, 4, 8, 8);
    }
}

// An open folder, 12 x 11, in the 16 standard colours: k outline, y back,
// Y front flap, . transparent.
void Folder(TBitmap* b) {
    static constexpr const char* kRows[11] = {
        "............", ".kkkk.......", "kyyyyk......", "kyyyyykkkkk.", "kyykkkkkkkkk", "kykYYYYYYYYk",
        "kykYYYYYYYk.", "kkYYYYYYYYk.", "kYYYYYYYYk..", "kkkkkkkkkk..", "............",
    };
    b->SetPixelFormat(pf4bit);
    b->SetSize(12, 11);
    TCanvas* c = b->GetCanvas();
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 12; ++x) {
            char ch = kRows[y][x];
            c->SetPixels(x, y, ch == 'k' ? clBlack : ch == 'y' ? clOlive : ch == 'Y' ? clYellow : kKey);
        }
}

struct Named {
    const char* name;
    void (*paint)(TBitmap*);
};

constexpr Named kStandard[] = {
    {"KITOFCC", [](TBitmap* b) { CheckBox(b, true, false, false); }},
    {"KITOFCCD", [](TBitmap* b) { CheckBox(b, true, true, false); }},
    {"KITOFCCH", [](TBitmap* b) { CheckBox(b, true, false, true); }},
    {"KITOFCU", [](TBitmap* b) { CheckBox(b, false, false, false); }},
    {"KITOFCUD", [](TBitmap* b) { CheckBox(b, false, true, false); }},
    {"KITOFCUH", [](TBitmap* b) { CheckBox(b, false, false, true); }},
    {"KITOFRC", [](TBitmap* b) { Radio(b, true, false, false); }},
    {"KITOFRCD", [](TBitmap* b) { Radio(b, true, true, false); }},
    {"KITOFRCH", [](TBitmap* b) { Radio(b, true, false, true); }},
    {"KITOFRU", [](TBitmap* b) { Radio(b, false, false, false); }},
    {"KITOFRUD", [](TBitmap* b) { Radio(b, false, true, false); }},
    {"KITOFRUH", [](TBitmap* b) { Radio(b, false, false, true); }},
    {"KitDirectoryEdit", Folder},
    {"KitFileNameEdit", Folder},
};

} // namespace

bool PaintStandardBitmap(const std::string& Name, TBitmap* Bitmap) {
    for (const Named& n : kStandard)
        if (Name == n.name) {
            n.paint(Bitmap);
            return true;
        }
    return false;
}

} // namespace tess
