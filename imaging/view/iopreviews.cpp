#include "imaging/view/iopreviews.h"

#include "imaging/core/bitmap.h"
#include "imaging/core/defaults.h"
#include "imaging/core/drawroutines.h"
#include "imaging/core/palettedialog.h"
#include "imaging/core/streams.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioparams.h"
#include "imaging/iocomponent/iostartup.h"
#include "imaging/iocomponent/rododuzio.h"
#include "imaging/proc/rododuzproc.h"
#include "imaging/view/iopreviewsmaps.h"
#include "imaging/view/rododuzview.h"
#include "imaging/view/viewcursors.h"
#include "platform/classlib/colordialogs.h"
#include "platform/classlib/comboboxes.h"
#include "platform/classlib/comctrls.h"
#include "platform/classlib/edits.h"
#include "platform/classlib/extctrls.h"
#include "platform/classlib/pagectrls.h"
#include "platform/classlib/stdctrls.h"
#include "platform/gdi/gdi.h"
#include "platform/sys/scopeguard.h"
#include "platform/sys/stream.h"
#include "platform/sys/sysutils.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace tess {

namespace {

constexpr int kJPEG = 3, kTIFF = 1, kBMP = 5, kPNG = 8, kGIF = 2, kPCX = 4, kTGA = 11, kJ2000Stream = 14;
constexpr int kPhotometricCMYK = 5;
// The simplified layout's size labels: captions above values, side by side.
constexpr int kSimpleCaptionTop = 61, kSimpleValueTop = 77, kSimpleOriginalLeft = 250, kSimpleCompressedLeft = 380;
constexpr TCursor kPlainCross = 1780; // the result view's cursor: nothing to drag there

std::string Word(uint8_t Index, TMsgLanguage Language, bool Colon) {
    std::string w = RDGetLanguageWordUTF8(Index, Language);
    return Colon ? w + ":" : w;
}

template <class T>
T* Make(TWinControl* Parent, int L, int T_, int W, int H) {
    auto* c = new T(Parent->GetOwner() ? Parent->GetOwner() : Parent);
    c->SetParent(Parent);
    c->SetBounds(L, T_, W, H);
    return c;
}

TLabel* Caption(TWinControl* Parent, int L, int T_, const std::string& Text) {
    auto* l = Make<TLabel>(Parent, L, T_, 120, 13);
    l->SetCaption(Text);
    return l;
}

TComboBox* List(TWinControl* Parent, int L, int T_, int W, std::initializer_list<const char*> Items) {
    auto* c = Make<TComboBox>(Parent, L, T_, W, 21);
    c->SetStyle(csDropDownList);
    for (const char* i : Items) c->GetItems()->Add(i);
    return c;
}

TComboBox* ColourList(TWinControl* Parent, int L, int T_, TIOPreviewColourList Kind) {
    auto* c = Make<TComboBox>(Parent, L, T_, 100, 21);
    c->SetStyle(csDropDownList);
    for (const TIOColourItem& i : RDPreviewColourItems(Kind)) c->GetItems()->Add(i.Text);
    return c;
}

void SelectColour(TComboBox* C, TIOPreviewColourList Kind, int Samples, int Bits) {
    int i = RDPreviewColourIndex(Kind, Samples, Bits);
    if (i >= 0) C->SetItemIndex(i);
}

void ColourOf(TComboBox* C, TIOPreviewColourList Kind, int& Samples, int& Bits) {
    auto items = RDPreviewColourItems(Kind);
    int i = C->GetItemIndex();
    if (i < 0 || size_t(i) >= items.size()) return;
    Samples = items[size_t(i)].Samples, Bits = items[size_t(i)].Bits;
}

// The samples and bits of a stored colour item.
TIOColourItem ItemOf(TIOPreviewColourList Kind, int Index) {
    auto items = RDPreviewColourItems(Kind);
    return items[size_t(std::clamp(Index, 0, int(items.size()) - 1))];
}

// The item the parameters select, or Current when they select none.
int ItemFor(TIOPreviewColourList Kind, int Samples, int Bits, int Current) {
    int i = RDPreviewColourIndex(Kind, Samples, Bits);
    return i >= 0 ? i : Current;
}

// Colours a file of that many samples and bits holds, capped where no
// colour map is made anyway.
int ColourCount(int Bits, int Samples) { return int(std::min(256.0, std::pow(std::pow(2.0, Bits), Samples))); }

int Number(TEdit* E, int Default) { return StrToIntDef(E->GetText(), Default); }

TColor ToColor(TRGB C) { return TColor(C.R) | TColor(C.G) << 8 | TColor(C.B) << 16; }
TRGB ToRGB(TColor C) { return TRGB{uint8_t(C), uint8_t(C >> 8), uint8_t(C >> 16)}; }

} // namespace

TfIOPreviews::TfIOPreviews(TComponent* AOwner) : TForm(AOwner) {
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetBorderIcons(biSystemMenu);
    SetClientWidth(527);
    SetClientHeight(425);
    Position = TPosition::poScreenCenter;
    Image1 = Make<TImage>(this, 0, 0, 527, 425);
    Image1->SetAlign(TAlign::alClient);
    Image1->SendToBack();
    OnResize = [this](TObject* S) { FormResize(S); };
    Label1 = Caption(this, 8, 6, "Source");
    Label2 = Caption(this, 206, 6, "Result");
    RododUz1 = Make<TRododUzView>(this, 8, 22, 191, 135);
    RododUz2 = Make<TRododUzView>(this, 206, 22, 191, 135);
    for (TRododUzView* v : {RododUz1, RododUz2}) {
        v->SetLegacyBitmap(false);
        v->OnProgress = [this](TObject* S, int P) { RododUz1Progress(S, P); };
    }
    RododUz1->OnViewChange = [this](TObject* S, int C) { RododUz1ViewChange(S, C); };
    // The source zooms and scrolls under the mouse; the result follows it.
    RododUz1->SetMouseInteract(RDMi(miZoom) | RDMi(miScroll));
    RododUz1->SetCursor(crRDHand);
    RododUz2->SetCursor(kPlainCross);
    ProgressBar1 = Make<TProgressBar>(this, 8, 162, 389, 12);
    PageControl1 = Make<TPageControl>(this, 8, 180, 511, 200);
    PageControl1->OnChanging = [this](TObject* S, bool& A) { PageControl1Changing(S, A); };
    PageControl1->OnChange = [this](TObject* S) { PageControl1Change(S); };
    Button1 = Make<TButton>(this, 444, 22, 75, 25);
    Button1->SetDefault(true);
    Button1->ModalResult = mrOk;
    Button1->OnClick = [this](TObject* S) { Button1Click(S); };
    Button2 = Make<TButton>(this, 444, 52, 75, 25);
    Button2->Cancel = true;
    Button2->ModalResult = mrCancel;
    Button3 = Make<TButton>(this, 444, 82, 75, 25);
    Button3->OnClick = [this](TObject* S) { Button3Click(S); };
    Button4 = Make<TButton>(this, 444, 112, 75, 25);
    Button4->OnClick = [this](TObject* S) { Button4Click(S); };
    chkLockPreview = Make<TCheckBox>(this, 8, 388, 200, 17);
    chkLockPreview->OnClick = [this](TObject* S) { SpeedButton1Click(S); };
    ColorDialog1 = new TColorDialog(this);
    BuildJPEGPages();
    BuildTIFFPages();
    BuildBMPAndPNGPages();
    BuildOtherPages();
    SetLanguage(msSystem);
    OnActivate = [this](TObject* S) { FormActivate(S); };
    OnDestroy = [this](TObject* S) { FormDestroy(S); };
    OnCreate = [this](TObject* S) { FormCreate(S); };
    FormResize(this);    // the first size gets its background too
    AfterConstruction(); // before the caller configures the dialog, so its settings stand
}

void TfIOPreviews::FormCreate(TObject*) {
    FActivated = false;
    DitherMethod = 1;
    for (TRododUzView* v : {RododUz1, RododUz2}) {
        TFont* f = v->GetIO()->GetPreviewFont();
        f->SetCharset(DEFAULT_CHARSET);
        f->SetColor(clWindowText);
        f->SetHeight(-11);
        f->SetName("MS Sans Serif");
        f->SetStyle(TFontStyles{});
    }
    FPaletteCancel = "&Cancel";
    for (TTrackBar* t : {TrackBar13, TrackBar2, TrackBar1}) t->SetThumbLength(10);
    // A swatch shows its own colour, never what lies behind it.
    for (TPanel* p : {Panel1, Panel3, Panel4, Panel5}) p->SetParentBackground(false);
    Button4->SetEnabled(false);
}

void TfIOPreviews::FormDestroy(TObject*) {}

void TfIOPreviews::Say(TControl* Control, uint8_t Index, bool Colon) { FWords.push_back({Control, Index, Colon}); }

TLabel* TfIOPreviews::Labelled(TControl* Control, uint8_t Index, bool Colon) {
    auto* l = Caption(Control->GetParent(), Control->GetLeft(), Control->GetTop() - 14, "");
    Say(l, Index, Colon);
    return l;
}

void TfIOPreviews::HideWithLabel(TControl* Control) {
    Control->SetVisible(false);
    TWinControl* parent = Control->GetParent();
    for (int i = 0; parent && i < parent->ControlCount(); ++i) {
        TControl* c = parent->Controls(i);
        if (dynamic_cast<TLabel*>(c) && c->GetLeft() == Control->GetLeft() && c->GetTop() == Control->GetTop() - 14)
            c->SetVisible(false);
    }
}

TGroupBox* TfIOPreviews::Group(TWinControl* Page, int Left, int Top, int Width, int Height, uint8_t Index) {
    auto* g = Make<TGroupBox>(Page, Left, Top, Width, Height);
    FGroupWords.emplace_back(g, Index);
    return g;
}

TTabSheet* TfIOPreviews::AddPage(const char* Name) {
    auto* t = new TTabSheet(this);
    t->SetName(Name);
    t->SetPageControl(PageControl1);
    int slot = PageControl1->PageCount() - 1;
    Say(OriginalSizeCaption[slot] = Caption(t, 360, 4, ""), 43, true);
    OriginalSize[slot] = Caption(t, 360, 18, "");
    Say(CompressedSizeCaption[slot] = Caption(t, 360, 44, ""), 44, true);
    CompressedSize[slot] = Caption(t, 360, 58, "");
    return t;
}

void TfIOPreviews::BuildJPEGPages() {
    TabSheetJPEG1 = AddPage("TabSheetJPEG1");
    TabSheetJPEG1->SetCaption("JPEG");
    Edit22 = Make<TEdit>(TabSheetJPEG1, 8, 18, 40, 21);
    TrackBar13 = Make<TTrackBar>(TabSheetJPEG1, 52, 16, 200, 30);
    GroupBoxJPEG = Group(TabSheetJPEG1, 4, 50, 340, 110, 45);
    ComboBox1 = List(GroupBoxJPEG, 8, 34, 90, {"ISLOW", "IFAST", "FLOAT"});
    Edit23 = Make<TEdit>(GroupBoxJPEG, 104, 34, 40, 21);
    ComboBox13 = List(GroupBoxJPEG, 228, 34, 100, {"RGB", "GrayScale", "YCbCr", "CMYK", "YCbCrK"});
    CheckBox2 = Make<TCheckBox>(GroupBoxJPEG, 8, 74, 130, 17);
    CheckBox3 = Make<TCheckBox>(GroupBoxJPEG, 150, 74, 130, 17);
    TabSheetJPEG2 = AddPage("TabSheetJPEG2");
    TabSheetJPEG2->SetCaption("JPEG");
    Edit16 = Make<TEdit>(TabSheetJPEG2, 8, 18, 40, 21);
    TrackBar2 = Make<TTrackBar>(TabSheetJPEG2, 52, 16, 200, 30);
    for (TTrackBar* t : {TrackBar13, TrackBar2}) {
        t->SetMax(100);
        t->SetFrequency(5);
    }
    Edit22->OnChange = Edit23->OnChange = [this](TObject* S) { Edit22Change(S); };
    TrackBar13->OnChange = ComboBox1->OnChange = ComboBox13->OnChange = CheckBox2->OnClick =
        CheckBox3->OnClick = [this](TObject* S) { TrackBar13Change(S); };
    Edit16->OnChange = [this](TObject* S) { Edit16Change(S); };
    Labelled(Edit22, 38, true), Labelled(ComboBox1, 39, true), Labelled(Edit23, 40, true);
    Labelled(ComboBox13, 49, true), Say(CheckBox2, 42, false), Say(CheckBox3, 46, false);
    Labelled(Edit16, 38, true);
    TrackBar2->OnChange = [this](TObject* S) { TrackBar2Change(S); };
}

void TfIOPreviews::BuildTIFFPages() {
    TabSheetTIFF1 = AddPage("TabSheetTIFF1");
    TabSheetTIFF1->SetCaption("TIFF");
    ComboBox2 = List(TabSheetTIFF1, 8, 18, 124, {});
    Edit1 = Make<TEdit>(TabSheetTIFF1, 140, 18, 40, 21);
    UpDown1 = new TUpDown(this);
    UpDown1->SetMax(1000);
    UpDown1->SetAssociate(Edit1);
    ComboBox3 =
        List(TabSheetTIFF1, 8, 58, 130,
             {"WHITEISZERO/Gray", "BLACKISZERO/Gray", "RGB", "RGBPALETTE", "TRANSPMASK", "CMYK", "YCBCR", "CIELAB"});
    ComboBox4 = ColourList(TabSheetTIFF1, 144, 58, TIOPreviewColourList::TIFFFull);
    // Two rows, so that each edit's caption above it has room.
    GroupBoxTIFF = Group(TabSheetTIFF1, 4, 82, 350, 90, 50);
    Edit4 = Make<TEdit>(GroupBoxTIFF, 8, 28, 150, 21);
    Edit5 = Make<TEdit>(GroupBoxTIFF, 170, 28, 160, 21);
    Edit2 = Make<TEdit>(GroupBoxTIFF, 8, 64, 40, 21);
    Edit3 = Make<TEdit>(GroupBoxTIFF, 92, 64, 40, 21);
    Edit6 = Make<TEdit>(GroupBoxTIFF, 172, 64, 60, 21);
    Edit7 = Make<TEdit>(GroupBoxTIFF, 240, 64, 36, 21);
    Edit8 = Make<TEdit>(GroupBoxTIFF, 318, 64, 28, 21);
    TabSheetTIFF2 = AddPage("TabSheetTIFF2");
    TabSheetTIFF2->SetCaption("TIFF");
    ComboBox16 = List(TabSheetTIFF2, 8, 18, 124, {});
    ComboBox17 = ColourList(TabSheetTIFF2, 140, 18, TIOPreviewColourList::TIFFSimple);
    for (TComboBox* c : {ComboBox2, ComboBox3, ComboBox4}) c->OnChange = [this](TObject* S) { ComboBox2Click(S); };
    for (TEdit* e : {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6, Edit7, Edit8})
        e->OnChange = [this](TObject* S) { ComboBox2Click(S); };
    for (TComboBox* c : {ComboBox16, ComboBox17}) c->OnChange = [this](TObject* S) { ComboBox16Change(S); };
    Labelled(ComboBox2, 47, true), Labelled(Edit1, 48, true), Labelled(ComboBox3, 49, true);
    Labelled(ComboBox4, 58, true), Labelled(Edit2, 56, true), Labelled(Edit3, 57, true), Labelled(Edit4, 51, true);
    Labelled(Edit5, 52, true), Labelled(Edit6, 53, true), Labelled(Edit7, 54, true), Labelled(Edit8, 55, false);
    Labelled(ComboBox16, 47, true), Labelled(ComboBox17, 58, true);
}

void TfIOPreviews::BuildBMPAndPNGPages() {
    TabSheetBMP1 = AddPage("TabSheetBMP1");
    TabSheetBMP1->SetCaption("BMP");
    ComboBox6 = List(TabSheetBMP1, 8, 18, 124, {"UNCOMPRESSED", "RLE"});
    ComboBox7 = ColourList(TabSheetBMP1, 140, 18, TIOPreviewColourList::BMP);
    for (TComboBox* c : {ComboBox6, ComboBox7}) c->OnChange = [this](TObject* S) { ComboBox6Change(S); };
    TabSheetPNG1 = AddPage("TabSheetPNG1");
    TabSheetPNG1->SetCaption("PNG");
    ComboBox10 = ColourList(TabSheetPNG1, 8, 18, TIOPreviewColourList::PNGTGA);
    Panel1 = Make<TPanel>(TabSheetPNG1, 124, 18, 40, 21);
    Panel1->OnClick = [this](TObject* S) { Panel1Click(S); };
    GroupBoxPNG = Group(TabSheetPNG1, 4, 50, 340, 110, 45);
    ComboBox11 = List(GroupBoxPNG, 8, 34, 90, {"None", "Sub", "Paeth"});
    CheckBox6 = Make<TCheckBox>(GroupBoxPNG, 104, 36, 100, 17);
    ComboBox12 = List(GroupBoxPNG, 8, 76, 90, {"None", "1", "2", "3", "4", "5", "6", "7", "8", "Max"});
    for (TComboBox* c : {ComboBox10, ComboBox11, ComboBox12}) c->OnChange = [this](TObject* S) { ComboBox10Change(S); };
    CheckBox6->OnClick = [this](TObject* S) { ComboBox10Change(S); };
    Labelled(ComboBox6, 47, true), Labelled(ComboBox7, 58, true);
    Labelled(ComboBox10, 58, true), Labelled(Panel1, 62, true), Labelled(ComboBox11, 66, true);
    Say(CheckBox6, 61, false), Labelled(ComboBox12, 47, true);
}

void TfIOPreviews::BuildOtherPages() {
    TabSheetGIF1 = AddPage("TabSheetGIF1");
    TabSheetGIF1->SetCaption("GIF");
    Edit9 = Make<TEdit>(TabSheetGIF1, 8, 18, 40, 21);
    UpDown2 = new TUpDown(this);
    UpDown2->SetMax(1000);
    UpDown2->SetAssociate(Edit9);
    ComboBox5 = ColourList(TabSheetGIF1, 84, 18, TIOPreviewColourList::GIF);
    CheckBox4 = Make<TCheckBox>(TabSheetGIF1, 8, 58, 100, 17);
    Panel3 = Make<TPanel>(TabSheetGIF1, 112, 58, 40, 21);
    CheckBox5 = Make<TCheckBox>(TabSheetGIF1, 8, 98, 100, 17);
    Panel4 = Make<TPanel>(TabSheetGIF1, 112, 98, 40, 21);
    GroupBoxGIF = Group(TabSheetGIF1, 230, 4, 125, 152, 45);
    Edit12 = Make<TEdit>(GroupBoxGIF, 8, 34, 40, 21);
    Caption(GroupBoxGIF, 52, 37, "1/100 s")->SetWidth(50);
    Edit10 = Make<TEdit>(GroupBoxGIF, 8, 76, 40, 21);
    Edit11 = Make<TEdit>(GroupBoxGIF, 8, 118, 40, 21);
    for (TEdit* e : {Edit9, Edit10, Edit11, Edit12}) e->OnChange = [this](TObject* S) { ComboBox5Click(S); };
    ComboBox5->OnChange = CheckBox4->OnClick = CheckBox5->OnClick = [this](TObject* S) { ComboBox5Click(S); };
    Panel3->OnClick = [this](TObject* S) { Panel3Click(S); };
    Panel4->OnClick = [this](TObject* S) { Panel4Click(S); };
    TabSheetGIF2 = AddPage("TabSheetGIF2");
    TabSheetGIF2->SetCaption("GIF");
    ComboBox18 = ColourList(TabSheetGIF2, 8, 18, TIOPreviewColourList::GIF);
    ComboBox18->OnChange = [this](TObject* S) { ComboBox18Change(S); };

    TabSheetPCX1 = AddPage("TabSheetPCX1");
    TabSheetPCX1->SetCaption("PCX");
    ComboBox8 = List(TabSheetPCX1, 8, 18, 124, {"UNCOMPRESSED", "RLE"});
    ComboBox9 = ColourList(TabSheetPCX1, 140, 18, TIOPreviewColourList::PCX);
    for (TComboBox* c : {ComboBox8, ComboBox9}) c->OnChange = [this](TObject* S) { ComboBox8Change(S); };

    TabSheetTGA1 = AddPage("TabSheetTGA1");
    TabSheetTGA1->SetCaption("TGA");
    ComboBox14 = ColourList(TabSheetTGA1, 8, 18, TIOPreviewColourList::PNGTGA);
    Panel5 = Make<TPanel>(TabSheetTGA1, 124, 18, 40, 21);
    CheckBox1 = Make<TCheckBox>(TabSheetTGA1, 8, 58, 120, 17);
    Edit13 = Make<TEdit>(TabSheetTGA1, 8, 98, 120, 21);
    Edit14 = Make<TEdit>(TabSheetTGA1, 8, 138, 200, 21);
    ComboBox14->OnChange = CheckBox1->OnClick = Edit13->OnChange =
        Edit14->OnChange = [this](TObject* S) { ComboBox14Click(S); };
    Panel5->OnClick = [this](TObject* S) { Panel5Click(S); };

    TabSheetJ20001 = AddPage("TabSheetJ20001");
    TabSheetJ20001->SetCaption("JPEG2000");
    Edit15 = Make<TEdit>(TabSheetJ20001, 8, 18, 40, 21);
    TrackBar1 = Make<TTrackBar>(TabSheetJ20001, 52, 16, 200, 30);
    TrackBar1->SetMax(1000);
    TrackBar1->SetFrequency(20);
    ComboBox15 = List(TabSheetJ20001, 8, 58, 100, {"GrayScale", "RGB", "YCbCr"});
    Edit15->OnChange = [this](TObject* S) { Edit15Change(S); };
    TrackBar1->OnChange = ComboBox15->OnChange = [this](TObject* S) { TrackBar1Change(S); };
    Labelled(Edit9, 48, true), Labelled(ComboBox5, 58, true), Say(CheckBox4, 59, true);
    TransparentColourLabel = Labelled(Panel3, 60, true);
    Say(CheckBox5, 61, true), Labelled(Panel4, 62, true), Labelled(Edit12, 65, true), Labelled(Edit10, 63, true);
    Labelled(Edit11, 64, true), Labelled(ComboBox18, 58, true);
    Labelled(ComboBox8, 47, true), Labelled(ComboBox9, 58, true);
    Labelled(ComboBox14, 58, true), Labelled(Panel5, 62, true), Say(CheckBox1, 47, true);
    Labelled(Edit13, 51, true), Labelled(Edit14, 52, true);
    Labelled(Edit15, 123, true), Labelled(ComboBox15, 49, true);
}

bool TfIOPreviews::SetPages(uint16_t Pages) {
    bool shown = true;
    FPages = RDPreviewResolvePages(Pages, Params ? Params->FILETYPE : 0, shown);
    return shown;
}

void TfIOPreviews::SetLanguage(TMsgLanguage Language) {
    SetCaption(Word(37, Language, false));
    Label1->SetCaption(Word(1, Language, false));
    Label2->SetCaption(Word(2, Language, false));
    Button1->SetCaption(Word(3, Language, false));
    Button2->SetCaption(Word(4, Language, false));
    Button3->SetCaption(Word(0, Language, false));
    chkLockPreview->SetCaption(Word(5, Language, false));
    Button4->SetCaption(Word(120, Language, false));
    for (const TCaptionWord& w : FWords) w.Control->SetCaption(Word(w.Index, Language, w.Colon));
    for (auto [group, index] : FGroupWords) group->SetCaption(" " + Word(index, Language, false) + " ");
    FPaletteCancel = "&" + Word(4, Language, false);
}

bool TfIOPreviews::LZWAvailable() const { return RDLZWTIFFEncoder != nullptr; }

int TfIOPreviews::PageSlot(TTabSheet* Page) const { return Page ? Page->GetPageIndex() : -1; }

uint16_t TfIOPreviews::PageBit(TTabSheet* Page) const {
    if (Page == TabSheetJPEG1 || Page == TabSheetJPEG2) return ioppJPEG;
    if (Page == TabSheetTIFF1 || Page == TabSheetTIFF2) return ioppTIFF;
    if (Page == TabSheetBMP1) return ioppBMP;
    if (Page == TabSheetPNG1) return ioppPNG;
    if (Page == TabSheetGIF1 || Page == TabSheetGIF2) return ioppGIF;
    if (Page == TabSheetPCX1) return ioppPCX;
    if (Page == TabSheetTGA1) return ioppTGA;
    if (Page == TabSheetJ20001) return ioppJ2000;
    return 0;
}

void TfIOPreviews::FormActivate(TObject*) {
    // The form comes back to the front after the palette picker or the colour
    // dialog closes: filling it again would drop what the user set since.
    if (FActivated) return;
    FUpdating = false;
    chkLockPreview->SetChecked(DefaultLockPreview);
    Button3->SetEnabled(!chkLockPreview->GetChecked());
    PageControl1->SetVisible(false);
    TTabSheet* candidates[] = {Simplified ? TabSheetJPEG2 : TabSheetJPEG1,
                               Simplified ? TabSheetTIFF2 : TabSheetTIFF1,
                               Simplified ? TabSheetGIF2 : TabSheetGIF1,
                               TabSheetBMP1,
                               TabSheetPCX1,
                               TabSheetPNG1,
                               TabSheetTGA1,
                               TabSheetJ20001};
    for (int i = 0; i < PageControl1->PageCount(); ++i) PageControl1->Pages(i)->SetTabVisible(false);
    TRDFileFormatInfo* row = Params ? RDFormatRegistryFind(Params->FILETYPE) : nullptr;
    TTabSheet* active = nullptr;
    for (TTabSheet* t : candidates) {
        if (!(FPages & ioppAll) && !(FPages & PageBit(t))) continue;
        t->SetTabVisible(true);
        if (!active || (row && (row->DialogPages & PageBit(t)))) {
            if (!active || !(row && (row->DialogPages & PageBit(active)))) active = t;
        }
    }
    FUpdating = true;
    PageControl1->SetActivePage(active);
    if (Simplified) {
        // The simplified pages keep only what changes the encoded result.
        for (TControl* c : std::initializer_list<TControl*>{Panel1, Panel5, Edit13, Edit14, ComboBox15})
            HideWithLabel(c);
        GroupBoxPNG->SetVisible(false);
        for (TTabSheet* t : {TabSheetBMP1, TabSheetPCX1, TabSheetPNG1, TabSheetTGA1, TabSheetJ20001}) {
            const int i = PageSlot(t);
            OriginalSizeCaption[i]->SetBounds(kSimpleOriginalLeft, kSimpleCaptionTop, 120, 13);
            OriginalSize[i]->SetBounds(kSimpleOriginalLeft, kSimpleValueTop, 120, 13);
            CompressedSizeCaption[i]->SetBounds(kSimpleCompressedLeft, kSimpleCaptionTop, 120, 13);
            CompressedSize[i]->SetBounds(kSimpleCompressedLeft, kSimpleValueTop, 120, 13);
        }
        chkLockPreview->SetTop(302 * Screen->PixelsPerInch / 96);
    }
    for (TComboBox* c : {ComboBox2, ComboBox16}) {
        c->GetItems()->Clear();
        for (const char* i : {"UNCOMPRESSED", "CCITT1D", "G3FAX1D", "G3FAX2D", "G4FAX"}) c->GetItems()->Add(i);
        if (LZWAvailable()) c->GetItems()->Add("LZW");
        for (const char* i : {"JPEG", "PACKBITS", "ZIP"}) c->GetItems()->Add(i);
    }
    RododUz1->SetChessboardStyle(12);
    RododUz2->SetChessboardStyle(12);
    PageControl1->SetVisible(true);
    LoadParams();
    ShowParams();
    RododUz1->Fit();
    Application->ProcessMessages();
    PageControl1Change(PageControl1);
    FActivated = true;
    UpdatePreview();
}

void TfIOPreviews::FormResize(TObject*) {
    const int w = Image1->GetWidth(), h = Image1->GetHeight();
    if (RDDialogsBackground == rdbStripes) RDMakeStripedBitmap(Image1->GetPicture()->GetBitmap(), w, h);
    else if (RDDialogsBackground == rdbNoise) RDMakeNoiseBitmap(Image1->GetPicture()->GetBitmap(), w, h);
}

void TfIOPreviews::LoadParams() {
    if (!Params) return;
    const TIOParamsVals& p = *Params;
    W.JpegQuality = p.JPEG_QUALITY, W.JpegSmooth = p.JPEG_SMOOTH, W.JpegColorSpace = p.JPEG_COLORSPACE;
    if (p.JPEG_DCTMETHOD <= 2) W.JpegDCT = p.JPEG_DCTMETHOD;
    W.JpegHuffman = p.JPEG_OPTIMALHUFFMAN, W.JpegProgressive = p.JPEG_PROGRESSIVE;
    W.TiffCompression = p.TIFF_COMPRESSION, W.TiffIndex = p.TIFF_IMAGEINDEX,
    W.TiffPhotometric = p.TIFF_PHOTOMETINTEPRET;
    W.TiffX = p.TIFF_XPOS, W.TiffY = p.TIFF_YPOS;
    W.TiffName = p.TIFF_DOCUMENTNAME, W.TiffDescription = p.TIFF_IMAGEDESCRIPTION, W.TiffPageName = p.TIFF_PAGENAME;
    W.TiffPageNumber = p.TIFF_PAGENUMBER, W.TiffPageCount = p.TIFF_PAGECOUNT;
    W.Samples = p.SAMPLESPERPIXEL, W.Bits = p.BITSPERSAMPLE;
    W.TiffLZWDecoder = p.TIFF_LZWDecoder, W.TiffLZWEncoder = p.TIFF_LZWEncoder;
    W.GifLZWDecoder = p.GIF_LZWDecoder, W.GifLZWEncoder = p.GIF_LZWEncoder;
    const int s = p.SAMPLESPERPIXEL, b = p.BITSPERSAMPLE;
    W.BmpCompression = p.BMP_COMPRESSION, W.BmpColour = ItemFor(TIOPreviewColourList::BMP, s, b, W.BmpColour);
    W.PngColour = ItemFor(TIOPreviewColourList::PNGTGA, s, b, W.PngColour);
    W.PngFilter = p.PNG_FILTER, W.PngInterlaced = p.PNG_INTERLACED, W.PngCompression = p.PNG_COMPRESSION;
    W.PngBackground = p.PNG_BACKGROUND;
    W.GifIndex = p.GIF_IMAGEINDEX, W.GifX = p.GIF_XPOS, W.GifY = p.GIF_YPOS, W.GifDelay = p.GIF_DELAYTIME;
    W.GifTransparent = p.GIF_TRANSPARENT, W.GifTransparentColor = p.GIF_TRANSPCOLOR;
    W.GifInterlaced = p.GIF_INTERLACED, W.GifBackground = p.GIF_BACKGROUND;
    W.GifBits = std::clamp(p.BITSPERSAMPLE, 1, 8);
    W.PcxCompression = p.PCX_COMPRESSION, W.PcxColour = ItemFor(TIOPreviewColourList::PCX, s, b, W.PcxColour);
    W.TgaColour = ItemFor(TIOPreviewColourList::PNGTGA, s, b, W.TgaColour), W.TgaCompressed = p.TGA_COMPRESSED;
    W.TgaName = p.TGA_IMAGENAME, W.TgaDescription = p.TGA_DESCRIPTOR, W.TgaBackground = p.TGA_BACKGROUND;
    W.J2000Rate = p.J2000_RATE, W.J2000ColorSpace = p.J2000_COLORSPACE;
}

void TfIOPreviews::ShowParams() {
    FUpdating = true;
    TScopeGuard done([this] { FUpdating = false; });
    TRDBitmap* source = RododUz1->GetRDBitmap();
    const int64_t original = int64_t(source->GetRowLen()) * source->GetHeight();
    for (int i = 0; i < PageControl1->PageCount(); ++i) OriginalSize[i]->SetCaption(IntToStr(original) + " bytes");
    TTabSheet* page = PageControl1->GetActivePage();
    if (page == TabSheetJPEG1) {
        Edit22->SetText(IntToStr(W.JpegQuality));
        TrackBar13->SetPosition(W.JpegQuality);
        ComboBox1->SetItemIndex(W.JpegDCT);
        Edit23->SetText(IntToStr(W.JpegSmooth));
        ComboBox13->SetItemIndex(W.JpegColorSpace);
        CheckBox2->SetChecked(W.JpegHuffman);
        CheckBox3->SetChecked(W.JpegProgressive);
    } else if (page == TabSheetJPEG2) {
        Edit16->SetText(IntToStr(W.JpegQuality));
        TrackBar2->SetPosition(W.JpegQuality);
    } else if (page == TabSheetTIFF1) {
        ComboBox2->SetItemIndex(CompressionToIndex(W.TiffCompression, LZWAvailable()));
        UpDown1->SetPosition(W.TiffIndex);
        ComboBox3->SetItemIndex(W.TiffPhotometric);
        SelectColour(ComboBox4, TIOPreviewColourList::TIFFFull, W.Samples, W.Bits);
        // The photometric item corrects the colours.
        switch (ComboBox3->GetItemIndex()) {
        case 0:
        case 1: ComboBox4->SetItemIndex(W.Bits == 1 ? 0 : 2); break;
        case 5:
        case 6:
        case 7: ComboBox4->SetItemIndex(4); break;
        default:
            if (ComboBox4->GetItemIndex() == 0) ComboBox4->SetItemIndex(4);
        }
        Edit2->SetText(IntToStr(W.TiffX)), Edit3->SetText(IntToStr(W.TiffY));
        Edit4->SetText(W.TiffName), Edit5->SetText(W.TiffDescription), Edit6->SetText(W.TiffPageName);
        Edit7->SetText(IntToStr(W.TiffPageNumber)), Edit8->SetText(IntToStr(W.TiffPageCount));
    } else if (page == TabSheetTIFF2) {
        if (W.TiffCompression >= 1 && W.TiffCompression <= 4) W.Samples = 1, W.Bits = 1;
        if (W.TiffCompression == 7) W.Samples = 3, W.Bits = 8;
        ComboBox16->SetItemIndex(CompressionToIndex(W.TiffCompression, LZWAvailable()));
        SelectColour(ComboBox17, TIOPreviewColourList::TIFFSimple, W.Samples, W.Bits);
    } else if (page == TabSheetBMP1) {
        ComboBox6->SetItemIndex(W.BmpCompression == 0 ? 0 : 1);
        ComboBox7->SetItemIndex(W.BmpColour);
    } else if (page == TabSheetPNG1) {
        ComboBox10->SetItemIndex(W.PngColour);
        Panel1->SetColor(TColor(W.PngBackground.R) | TColor(W.PngBackground.G) << 8 | TColor(W.PngBackground.B) << 16);
        ComboBox11->SetItemIndex(W.PngFilter);
        CheckBox6->SetChecked(W.PngInterlaced);
        ComboBox12->SetItemIndex(std::clamp(W.PngCompression, 0, 9));
    } else if (page == TabSheetGIF1) {
        UpDown2->SetPosition(W.GifIndex);
        ComboBox5->SetItemIndex(W.GifBits - 1);
        CheckBox4->SetChecked(W.GifTransparent);
        Panel3->SetEnabled(W.GifTransparent);
        TransparentColourLabel->SetEnabled(W.GifTransparent);
        Panel3->SetColor(ToColor(W.GifTransparentColor));
        CheckBox5->SetChecked(W.GifInterlaced);
        Panel4->SetColor(ToColor(W.GifBackground));
        Edit12->SetText(IntToStr(W.GifDelay)), Edit10->SetText(IntToStr(W.GifX)), Edit11->SetText(IntToStr(W.GifY));
    } else if (page == TabSheetGIF2) {
        ComboBox18->SetItemIndex(W.GifBits - 1);
    } else if (page == TabSheetPCX1) {
        ComboBox8->SetItemIndex(W.PcxCompression == 0 ? 0 : 1);
        ComboBox9->SetItemIndex(W.PcxColour);
    } else if (page == TabSheetTGA1) {
        ComboBox14->SetItemIndex(W.TgaColour);
        Panel5->SetColor(ToColor(W.TgaBackground));
        CheckBox1->SetChecked(W.TgaCompressed);
        Edit13->SetText(W.TgaName), Edit14->SetText(W.TgaDescription);
    } else if (page == TabSheetJ20001) {
        Edit15->SetText(IntToStr(std::lround(W.J2000Rate * 1000)));
        TrackBar1->SetPosition(int(std::lround(W.J2000Rate * 1000)));
        ComboBox15->SetItemIndex(std::clamp(W.J2000ColorSpace, 0, 2));
    }
}

void TfIOPreviews::PageControl1Changing(TObject*, bool&) { FUpdating = true; }

void TfIOPreviews::PageControl1Change(TObject*) {
    LoadParams();
    ShowParams();
    if (chkLockPreview->GetChecked()) UpdatePreview();
    Button4->SetEnabled(false);
}

void TfIOPreviews::Changed(bool AffectsPreview) {
    if (AffectsPreview && chkLockPreview->GetChecked()) {
        UpdatePreview();
        RododUz2->Update();
    }
    Button4->SetEnabled(true);
}

void TfIOPreviews::Edit22Change(TObject*) {
    if (FUpdating) return;
    FUpdating = true;
    const int quality = Number(Edit22, 50), smooth = Number(Edit23, 0);
    TrackBar13->SetPosition(quality);
    FUpdating = false;
    const bool affects = quality != W.JpegQuality || smooth != W.JpegSmooth;
    W.JpegQuality = quality, W.JpegSmooth = smooth;
    Changed(affects);
}

void TfIOPreviews::TrackBar13Change(TObject*) {
    if (FUpdating) return;
    FUpdating = true;
    W.JpegQuality = TrackBar13->GetPosition();
    Edit22->SetText(IntToStr(W.JpegQuality));
    FUpdating = false;
    W.JpegDCT = std::max(ComboBox1->GetItemIndex(), 0);
    W.JpegColorSpace = std::max(ComboBox13->GetItemIndex(), 0);
    W.JpegHuffman = CheckBox2->GetChecked();
    W.JpegProgressive = CheckBox3->GetChecked();
    Changed(true);
}

void TfIOPreviews::Edit16Change(TObject*) {
    if (FUpdating) return;
    FUpdating = true;
    W.JpegQuality = Number(Edit16, 50);
    TrackBar2->SetPosition(W.JpegQuality);
    FUpdating = false;
    Changed(true);
}

void TfIOPreviews::TrackBar2Change(TObject*) {
    if (FUpdating) return;
    FUpdating = true;
    W.JpegQuality = TrackBar2->GetPosition();
    Edit16->SetText(IntToStr(W.JpegQuality));
    FUpdating = false;
    Changed(true);
}

void TfIOPreviews::ComboBox2Click(TObject* Sender) {
    if (FUpdating) return;
    FUpdating = true;
    int photometric = ComboBox3->GetItemIndex(), colours = ComboBox4->GetItemIndex();
    if (Sender == ComboBox3) {
        if (photometric <= 1 && colours != 0) ComboBox4->SetItemIndex(2);
        else if (photometric == 2 || (photometric >= kPhotometricCMYK && photometric <= 7)) ComboBox4->SetItemIndex(4);
        else if (photometric == 3) ComboBox4->SetItemIndex(2);
    } else if (Sender == ComboBox4) {
        if (colours == 0 && photometric > 1) ComboBox3->SetItemIndex(1);
        else if (colours == 1) ComboBox3->SetItemIndex(3);
        else if (colours == 2 && photometric >= 2) ComboBox3->SetItemIndex(3);
    }
    FUpdating = false;
    const TWorking before = W;
    W.TiffCompression = IndexToCompression(ComboBox2->GetItemIndex(), LZWAvailable());
    W.TiffPhotometric = std::max(ComboBox3->GetItemIndex(), 0);
    if (W.TiffPhotometric == kPhotometricCMYK) W.Samples = 4, W.Bits = 8;
    else ColourOf(ComboBox4, TIOPreviewColourList::TIFFFull, W.Samples, W.Bits);
    W.TiffIndex = Number(Edit1, 0);
    W.TiffX = Number(Edit2, 0), W.TiffY = Number(Edit3, 0);
    W.TiffName = Edit4->GetText(), W.TiffDescription = Edit5->GetText(), W.TiffPageName = Edit6->GetText();
    W.TiffPageNumber = Number(Edit7, 0), W.TiffPageCount = Number(Edit8, 0);
    Changed(W.TiffCompression != before.TiffCompression || W.TiffPhotometric != before.TiffPhotometric ||
            W.Samples != before.Samples || W.Bits != before.Bits);
}

void TfIOPreviews::ComboBox16Change(TObject* Sender) {
    if (FUpdating) return;
    FUpdating = true;
    if (Sender == ComboBox16) {
        W.TiffCompression = IndexToCompression(ComboBox16->GetItemIndex(), LZWAvailable());
        if (W.TiffCompression >= 1 && W.TiffCompression <= 4) {
            ComboBox17->SetItemIndex(0);
            W.Samples = 1, W.Bits = 1, W.TiffPhotometric = 1;
        } else if (W.TiffCompression == 7) {
            ComboBox17->SetItemIndex(3);
            W.Samples = 3, W.Bits = 8, W.TiffPhotometric = 6;
        }
    } else {
        ColourOf(ComboBox17, TIOPreviewColourList::TIFFSimple, W.Samples, W.Bits);
        if ((W.Bits > 1 && W.TiffCompression <= 4) || (W.TiffCompression == 7 && (W.Bits != 8 || W.Samples != 3))) {
            W.TiffCompression = 0;
            ComboBox16->SetItemIndex(0);
        }
    }
    FUpdating = false;
    Changed(true);
}

void TfIOPreviews::ComboBox6Change(TObject*) {
    if (FUpdating) return;
    W.BmpCompression = ComboBox6->GetItemIndex() == 0 ? 0 : 1;
    if (ComboBox7->GetItemIndex() >= 0) W.BmpColour = ComboBox7->GetItemIndex();
    Changed(true);
}

void TfIOPreviews::ComboBox10Change(TObject*) {
    if (FUpdating) return;
    if (ComboBox10->GetItemIndex() >= 0) W.PngColour = ComboBox10->GetItemIndex();
    W.PngFilter = std::max(ComboBox11->GetItemIndex(), 0);
    W.PngInterlaced = CheckBox6->GetChecked();
    W.PngCompression = std::max(ComboBox12->GetItemIndex(), 0);
    Changed(true);
}

void TfIOPreviews::Panel1Click(TObject*) {
    const TIOColourItem c = ItemOf(TIOPreviewColourList::PNGTGA, W.PngColour);
    PickColour(Panel1, ColourCount(c.Bits, c.Samples), true, W.PngBackground);
}

void TfIOPreviews::ComboBox5Click(TObject*) {
    if (FUpdating) return;
    const int bits = std::max(ComboBox5->GetItemIndex(), 0) + 1;
    const bool interlaced = CheckBox5->GetChecked();
    W.GifIndex = Number(Edit9, 0), W.GifDelay = Number(Edit12, 0), W.GifX = Number(Edit10, 0),
    W.GifY = Number(Edit11, 0);
    W.GifTransparent = CheckBox4->GetChecked();
    Panel3->SetEnabled(W.GifTransparent);
    TransparentColourLabel->SetEnabled(W.GifTransparent);
    const bool affects = bits != W.GifBits || interlaced != W.GifInterlaced;
    W.GifBits = bits, W.GifInterlaced = interlaced;
    Changed(affects);
}

void TfIOPreviews::ComboBox18Change(TObject*) {
    if (FUpdating) return;
    W.GifBits = std::max(ComboBox18->GetItemIndex(), 0) + 1;
    Changed(true);
}

void TfIOPreviews::ComboBox8Change(TObject*) {
    if (FUpdating) return;
    W.PcxCompression = ComboBox8->GetItemIndex() == 0 ? 0 : 1;
    if (ComboBox9->GetItemIndex() >= 0) W.PcxColour = ComboBox9->GetItemIndex();
    Changed(true);
}

void TfIOPreviews::ComboBox14Click(TObject*) {
    if (FUpdating) return;
    const int colour = W.TgaColour;
    const bool compressed = W.TgaCompressed;
    if (ComboBox14->GetItemIndex() >= 0) W.TgaColour = ComboBox14->GetItemIndex();
    W.TgaCompressed = CheckBox1->GetChecked();
    W.TgaName = Edit13->GetText(), W.TgaDescription = Edit14->GetText();
    Changed(colour != W.TgaColour || compressed != W.TgaCompressed);
}

void TfIOPreviews::Edit15Change(TObject*) {
    if (FUpdating) return;
    FUpdating = true;
    W.J2000Rate = Number(Edit15, 1000) / 1000.0;
    TrackBar1->SetPosition(int(std::lround(W.J2000Rate * 1000)));
    FUpdating = false;
    Changed(true);
}

void TfIOPreviews::TrackBar1Change(TObject*) {
    if (FUpdating) return;
    FUpdating = true;
    W.J2000Rate = TrackBar1->GetPosition() / 1000.0;
    Edit15->SetText(IntToStr(std::lround(W.J2000Rate * 1000)));
    FUpdating = false;
    W.J2000ColorSpace = std::max(ComboBox15->GetItemIndex(), 0);
    Changed(true);
}

bool TfIOPreviews::PickColour(TPanel* Panel, int Entries, bool ColourDialog, TRGB& Colour) {
    TColor chosen = Panel->GetColor();
    bool picked = false;
    std::vector<TRGB> map = RododUz2->GetIO()->Params->ColorMap;
    if (!map.empty()) {
        TRododUzPaletteDialog picker(nullptr);
        picker.SetPalette(map.data(), std::clamp(Entries, 1, int(map.size())));
        if (picker.CancelButton) picker.CancelButton->SetCaption(FPaletteCancel);
        if ((picked = picker.Execute())) chosen = picker.SelectedColor;
    } else if (ColourDialog) {
        ColorDialog1->Color = chosen;
        if ((picked = ColorDialog1->Execute())) chosen = ColorDialog1->Color;
    }
    // The panel's colour is the working one whatever the picker answered.
    if (picked) Panel->SetColor(chosen);
    Colour = ToRGB(Panel->GetColor());
    Button4->SetEnabled(true);
    return picked;
}

void TfIOPreviews::Panel3Click(TObject*) {
    if (RododUz2->GetIO()->Params->ColorMap.empty()) UpdatePreview();
    PickColour(Panel3, 1 << W.GifBits, false, W.GifTransparentColor);
}

void TfIOPreviews::Panel4Click(TObject*) {
    if (RododUz2->GetIO()->Params->ColorMap.empty()) UpdatePreview();
    PickColour(Panel4, 1 << W.GifBits, false, W.GifBackground);
}

void TfIOPreviews::Panel5Click(TObject*) {
    const TIOColourItem c = ItemOf(TIOPreviewColourList::PNGTGA, W.TgaColour);
    PickColour(Panel5, ColourCount(c.Bits, c.Samples), true, W.TgaBackground);
}

void TfIOPreviews::ShowSize(TLabel* const* Labels, int64_t Bytes, TTabSheet* A, TTabSheet* B) {
    for (TTabSheet* t : {A, B})
        if (t) Labels[PageSlot(t)]->SetCaption(IntToStr(Bytes) + " bytes");
}

void TfIOPreviews::UpdatePreview() {
    if (!FActivated) return;
    TCursor saved = Screen->GetCursor();
    Screen->SetCursor(crHourGlass);
    TScopeGuard restore([&] {
        ProgressBar1->SetPosition(0);
        Screen->SetCursor(saved);
    });
    TRododUzIO* io = RododUz1->GetIO();
    TIOParamsVals& p = *io->Params;
    io->DefaultDitherMethod = DitherMethod;
    FProgressOffset = 0;
    TTabSheet* page = PageControl1->GetActivePage();
    if (page == TabSheetJPEG1 || page == TabSheetJPEG2) {
        FProgressMode = 2;
        p.JPEG_QUALITY = W.JpegQuality, p.JPEG_COLORSPACE = uint8_t(W.JpegColorSpace);
        if (W.JpegDCT <= 2) p.JPEG_DCTMETHOD = uint8_t(W.JpegDCT);
        p.JPEG_OPTIMALHUFFMAN = W.JpegHuffman, p.JPEG_SMOOTH = W.JpegSmooth, p.JPEG_PROGRESSIVE = W.JpegProgressive;
        TMemoryStream encoded;
        io->SaveToStream(&encoded, kJPEG);
        ShowSize(CompressedSize, encoded.GetSize(), TabSheetJPEG1, TabSheetJPEG2);
        encoded.SetPosition(0);
        FProgressOffset = 50;
        RododUz2->GetIO()->LoadFromStreamFormat(&encoded, kJPEG);
    } else if (page == TabSheetJ20001) {
        FProgressMode = 2;
        p.J2000_RATE = W.J2000Rate, p.J2000_COLORSPACE = uint8_t(W.J2000ColorSpace);
        p.BITSPERSAMPLE = 8, p.SAMPLESPERPIXEL = 3;
        TMemoryStream encoded;
        io->SaveToStream(&encoded, kJ2000Stream);
        ShowSize(CompressedSize, encoded.GetSize(), TabSheetJ20001, nullptr);
        encoded.SetPosition(0);
        FProgressOffset = 50;
        RododUz2->GetIO()->LoadFromStreamFormat(&encoded, kJ2000Stream);
    } else {
        FProgressMode = 1;
        int type = kTIFF, samples = W.Samples, bits = W.Bits;
        auto item = [&](TIOPreviewColourList Kind, int Index) {
            const TIOColourItem c = ItemOf(Kind, Index);
            samples = c.Samples, bits = c.Bits;
        };
        if (page == TabSheetTIFF1 || page == TabSheetTIFF2) {
            p.TIFF_LZWDecoder = W.TiffLZWDecoder, p.TIFF_LZWEncoder = W.TiffLZWEncoder;
            p.TIFF_COMPRESSION = uint8_t(W.TiffCompression), p.TIFF_PHOTOMETINTEPRET = uint8_t(W.TiffPhotometric);
        } else if (page == TabSheetBMP1) {
            type = kBMP;
            item(TIOPreviewColourList::BMP, W.BmpColour);
            p.BMP_COMPRESSION = uint8_t(W.BmpCompression);
        } else if (page == TabSheetGIF1 || page == TabSheetGIF2) {
            type = kGIF, samples = 1, bits = W.GifBits;
            p.GIF_INTERLACED = W.GifInterlaced;
        } else if (page == TabSheetPCX1) {
            type = kPCX;
            item(TIOPreviewColourList::PCX, W.PcxColour);
            p.PCX_COMPRESSION = uint8_t(W.PcxCompression);
        } else if (page == TabSheetTGA1) {
            type = kTGA;
            item(TIOPreviewColourList::PNGTGA, W.TgaColour);
            p.TGA_COMPRESSED = W.TgaCompressed;
        } else {
            type = kPNG;
            item(TIOPreviewColourList::PNGTGA, W.PngColour);
            p.PNG_FILTER = uint8_t(W.PngFilter), p.PNG_INTERLACED = W.PngInterlaced,
            p.PNG_COMPRESSION = W.PngCompression;
        }
        p.SAMPLESPERPIXEL = samples, p.BITSPERSAMPLE = bits;
        TNulStream counter;
        io->SaveToStream(&counter, type);
        TTabSheet* twin = page == TabSheetTIFF1   ? TabSheetTIFF2
                          : page == TabSheetTIFF2 ? TabSheetTIFF1
                          : page == TabSheetGIF1  ? TabSheetGIF2
                          : page == TabSheetGIF2  ? TabSheetGIF1
                                                  : nullptr;
        ShowSize(CompressedSize, io->Aborting ? 0 : counter.GetSize(), page, twin);
        try {
            RododUz2->Assign(RododUz1);
        } catch (const std::exception&) {
            SetCaption("Result can not be shown but parameters may be entered");
        }
        RododUz2->GetIO()->Params->Assign(&p);
        // What the file would hold: as many colours as its samples and bits give.
        const double colours = std::pow(std::pow(2.0, bits), samples);
        TRododUzProc* proc = RododUz2->GetProc();
        const bool tiff = type == kTIFF;
        if (tiff && W.TiffPhotometric <= 1 && bits == 8 && samples == 1) {
            proc->ConvertToGray();
        } else if (tiff && W.TiffPhotometric >= kPhotometricCMYK) {
            // CMYK, YCbCr and CIELab keep every colour.
        } else if (type == kBMP || type == kPCX) {
            if (colours <= 256) proc->ConvertTo(int(colours), false);
        } else {
            // The result's colour map is what the colour panels pick from.
            std::vector<TRGB>& map = RododUz2->GetIO()->Params->ColorMap;
            map.clear();
            if (colours <= 256) {
                map.resize(static_cast<size_t>(colours));
                proc->ConvertToPalette(int(colours), map.data(), false);
            }
        }
    }
    RododUz2->LockPaint();
    RododUz2->SetZoom(RododUz1->GetZoomX());
    RododUz2->SetViewXY(RododUz1->GetViewX(), RododUz1->GetViewY());
    RododUz2->UnlockPaint();
}

void TfIOPreviews::RododUz1Progress(TObject*, int Per) {
    ProgressBar1->SetPosition(Per / FProgressMode + FProgressOffset);
}

void TfIOPreviews::RododUz1ViewChange(TObject*, int) {
    RododUz2->LockPaint();
    RododUz2->SetZoom(RododUz1->GetZoomX());
    RododUz2->SetViewXY(RododUz1->GetViewX(), RododUz1->GetViewY());
    RododUz2->UnlockPaint();
}

void TfIOPreviews::Button3Click(TObject*) { UpdatePreview(); }

void TfIOPreviews::SpeedButton1Click(TObject*) {
    if (FUpdating) return;
    if (chkLockPreview->GetChecked()) UpdatePreview();
    Button3->SetEnabled(!chkLockPreview->GetChecked());
}

void TfIOPreviews::WriteBack() {
    if (!Params) return;
    TIOParamsVals& p = *Params;
    TTabSheet* page = PageControl1->GetActivePage();
    if (page == TabSheetJPEG1 || page == TabSheetJPEG2) {
        p.JPEG_QUALITY = W.JpegQuality, p.JPEG_COLORSPACE = uint8_t(W.JpegColorSpace);
        if (W.JpegDCT <= 2) p.JPEG_DCTMETHOD = uint8_t(W.JpegDCT);
        p.JPEG_OPTIMALHUFFMAN = W.JpegHuffman, p.JPEG_SMOOTH = W.JpegSmooth, p.JPEG_PROGRESSIVE = W.JpegProgressive;
        p.FILETYPE = kJPEG;
    } else if (page == TabSheetTIFF1 || page == TabSheetTIFF2) {
        p.TIFF_COMPRESSION = uint8_t(W.TiffCompression);
        p.SetImageIndex(W.TiffIndex);
        p.TIFF_PHOTOMETINTEPRET = uint8_t(W.TiffPhotometric);
        p.TIFF_XPOS = W.TiffX, p.TIFF_YPOS = W.TiffY;
        p.TIFF_DOCUMENTNAME = W.TiffName, p.TIFF_IMAGEDESCRIPTION = W.TiffDescription, p.TIFF_PAGENAME = W.TiffPageName;
        p.TIFF_PAGENUMBER = W.TiffPageNumber, p.TIFF_PAGECOUNT = W.TiffPageCount;
        p.SAMPLESPERPIXEL = W.Samples, p.BITSPERSAMPLE = W.Bits;
        p.FILETYPE = kTIFF;
    } else if (page == TabSheetBMP1) {
        const TIOColourItem c = ItemOf(TIOPreviewColourList::BMP, W.BmpColour);
        p.BMP_COMPRESSION = uint8_t(W.BmpCompression);
        p.SAMPLESPERPIXEL = c.Samples, p.BITSPERSAMPLE = c.Bits;
        p.FILETYPE = kBMP;
    } else if (page == TabSheetPNG1) {
        const TIOColourItem c = ItemOf(TIOPreviewColourList::PNGTGA, W.PngColour);
        p.SAMPLESPERPIXEL = c.Samples, p.BITSPERSAMPLE = c.Bits;
        p.PNG_BACKGROUND = W.PngBackground, p.PNG_INTERLACED = W.PngInterlaced;
        p.PNG_FILTER = uint8_t(W.PngFilter), p.PNG_COMPRESSION = W.PngCompression;
        p.FILETYPE = kPNG;
    } else if (page == TabSheetGIF1 || page == TabSheetGIF2) {
        p.SetImageIndex(W.GifIndex);
        p.GIF_XPOS = W.GifX, p.GIF_YPOS = W.GifY, p.GIF_DELAYTIME = W.GifDelay;
        p.GIF_TRANSPARENT = W.GifTransparent, p.GIF_TRANSPCOLOR = W.GifTransparentColor;
        p.GIF_INTERLACED = W.GifInterlaced, p.GIF_BACKGROUND = W.GifBackground;
        p.BITSPERSAMPLE = W.GifBits;
        p.FILETYPE = kGIF;
    } else if (page == TabSheetPCX1) {
        const TIOColourItem c = ItemOf(TIOPreviewColourList::PCX, W.PcxColour);
        p.PCX_COMPRESSION = uint8_t(W.PcxCompression);
        p.SAMPLESPERPIXEL = c.Samples, p.BITSPERSAMPLE = c.Bits;
        p.FILETYPE = kPCX;
    } else if (page == TabSheetTGA1) {
        const TIOColourItem c = ItemOf(TIOPreviewColourList::PNGTGA, W.TgaColour);
        p.SAMPLESPERPIXEL = c.Samples, p.BITSPERSAMPLE = c.Bits;
        p.TGA_BACKGROUND = W.TgaBackground, p.TGA_COMPRESSED = W.TgaCompressed;
        p.TGA_IMAGENAME = W.TgaName, p.TGA_DESCRIPTOR = W.TgaDescription;
        p.FILETYPE = kTGA;
    } else if (page == TabSheetJ20001) {
        // Grey, RGB or YCbCr: one sample for grey, three otherwise.
        p.BITSPERSAMPLE = 8, p.SAMPLESPERPIXEL = W.J2000ColorSpace == 0 ? 1 : 3;
        p.J2000_COLORSPACE = uint8_t(W.J2000ColorSpace), p.J2000_RATE = W.J2000Rate;
        p.FILETYPE = kJ2000Stream;
    }
}

void TfIOPreviews::Button1Click(TObject*) { WriteBack(); }

void TfIOPreviews::Button4Click(TObject*) {
    WriteBack();
    Button4->SetEnabled(false);
}

void RDIOConfigurePreviewsDialog(TfIOPreviews& Dialog, TRododUzIO* IO) {
    TRDBitmap* image = IO->GetRDBitmap();
    Dialog.DefaultLockPreview = (IO->PreviewsParams & ioppDefaultLockPreview) != 0;
    Dialog.Button4->SetVisible((IO->PreviewsParams & ioppApplyButton) != 0);
    Dialog.Params = IO->Params.get();
    Dialog.Simplified = IO->SimplifiedParamsDialogs;
    if (Dialog.Simplified) {
        const int ppi = Screen ? Screen->PixelsPerInch : 96;
        Dialog.PageControl1->SetHeight(122 * ppi / 96);
        Dialog.SetHeight(360 * ppi / 96);
    }
    Dialog.DitherMethod = IO->DefaultDitherMethod;
    Dialog.SetLanguage(IO->MsgLanguage);
    Dialog.GetFont()->Assign(IO->GetPreviewFont());
    // Shown without a copy: the caller lets go before the image may change hands.
    Dialog.RododUz1->SetExternalBitmap(image);
    Dialog.RododUz2->Clear();
}

bool RDIOShowPreviewsDialog(TRododUzIO* IO, uint16_t Pages) {
    TRDBitmap* image = IO->GetRDBitmap();
    if (!image) return false;
    if (image->GetPixelFormat() != rd1g && image->GetPixelFormat() != rd24RGB) image->SetPixelFormat(rd24RGB);
    TfIOPreviews dialog(IO); // the component owns it while it shows
    TScopeGuard letGo([&dialog] { dialog.RododUz1->SetExternalBitmap(nullptr); });
    RDIOConfigurePreviewsDialog(dialog, IO);
    if (!dialog.SetPages(Pages)) return false;
    if (IO->OnIOPreview) IO->OnIOPreview(IO, &dialog);
    return dialog.ShowModal() == mrOk;
}

} // namespace tess
