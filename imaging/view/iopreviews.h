#pragma once
// The save-parameters preview dialog: the image on the left, the image as it
// would come back from the file on the right, and a page of the chosen
// format's parameters with the encoded size. The pages edit working values;
// only OK and Apply write them, and the format, into the caller's
// parameters. Pages: JPEG, TIFF and GIF (full and simplified), BMP, PCX,
// PNG, TGA and JPEG 2000.

#include "imaging/core/defs.h"
#include "imaging/core/words.h"
#include "imaging/io/ioparams.h"
#include "platform/classlib/forms.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tess {

class TButton;
class TCheckBox;
class TColorDialog;
class TComboBox;
class TControl;
class TEdit;
class TGroupBox;
class TImage;
class TIOParamsVals;
class TLabel;
class TPageControl;
class TPanel;
class TProgressBar;
class TRododUzIO;
class TRododUzView;
class TTabSheet;
class TTrackBar;
class TUpDown;

class TfIOPreviews : public TForm {
public:
    explicit TfIOPreviews(TComponent* AOwner);

    // Stores the page set; bit 2 adds the page of the parameters' file type.
    // False when nothing is left to show.
    bool SetPages(uint16_t Pages);
    void SetLanguage(TMsgLanguage Language);

    TIOParamsVals* Params = nullptr; // the caller's
    bool Simplified = false;
    bool DefaultLockPreview = false;
    uint8_t DitherMethod = 1;

    // What the form sets once its controls exist: the views' preview fonts,
    // the track bars' thumbs, the colour panels' own background, Apply off.
    void FormCreate(TObject* Sender);
    void FormDestroy(TObject* Sender);
    void FormActivate(TObject* Sender);
    // Draws the library's dialog background (none, stripes or noise) at the
    // background picture's size.
    void FormResize(TObject* Sender);
    void PageControl1Changing(TObject* Sender, bool& AllowChange);
    void PageControl1Change(TObject* Sender);
    void Button1Click(TObject* Sender);
    void Button4Click(TObject* Sender);
    void Button3Click(TObject* Sender);
    void SpeedButton1Click(TObject* Sender);
    void RododUz1ViewChange(TObject* Sender, int Change);
    void RododUz1Progress(TObject* Sender, int Per);
    void LoadParams();
    void ShowParams();
    void UpdatePreview();

    // Page handlers; each returns at once while the dialog fills its controls.
    void Edit22Change(TObject* Sender);
    void TrackBar13Change(TObject* Sender);
    void Edit16Change(TObject* Sender);
    void TrackBar2Change(TObject* Sender);
    void ComboBox2Click(TObject* Sender);
    void ComboBox16Change(TObject* Sender);
    void ComboBox6Change(TObject* Sender);
    void ComboBox10Change(TObject* Sender);
    void Panel1Click(TObject* Sender);
    void ComboBox5Click(TObject* Sender);
    void ComboBox18Change(TObject* Sender);
    void ComboBox8Change(TObject* Sender);
    void ComboBox14Click(TObject* Sender);
    void Edit15Change(TObject* Sender);
    void TrackBar1Change(TObject* Sender);
    void Panel3Click(TObject* Sender);
    void Panel4Click(TObject* Sender);
    void Panel5Click(TObject* Sender);

    TImage* Image1; // the background texture, under everything
    TLabel *Label1, *Label2;
    TRododUzView *RododUz1, *RododUz2;
    TProgressBar* ProgressBar1;
    TPageControl* PageControl1;
    TButton *Button1, *Button2, *Button3, *Button4;
    TCheckBox* chkLockPreview;
    TColorDialog* ColorDialog1; // free colours for the PNG and TGA backgrounds
    TTabSheet *TabSheetJPEG1, *TabSheetJPEG2, *TabSheetTIFF1, *TabSheetTIFF2, *TabSheetBMP1, *TabSheetPNG1;
    TTabSheet *TabSheetGIF1, *TabSheetGIF2, *TabSheetPCX1, *TabSheetTGA1, *TabSheetJ20001;
    // The "Advanced" groups of the full JPEG, the full GIF and the PNG page, and
    // the scanned-document group of the full TIFF page.
    TGroupBox *GroupBoxJPEG, *GroupBoxGIF, *GroupBoxPNG, *GroupBoxTIFF;
    // JPEG full: quality, DCT method, smoothing, colour space, Huffman, progressive.
    TEdit* Edit22;
    TTrackBar* TrackBar13;
    TComboBox *ComboBox1, *ComboBox13;
    TEdit* Edit23;
    TCheckBox *CheckBox2, *CheckBox3;
    // JPEG simplified.
    TEdit* Edit16;
    TTrackBar* TrackBar2;
    // TIFF full: compression, image index, photometric, colours, document info.
    TComboBox *ComboBox2, *ComboBox3, *ComboBox4;
    TEdit *Edit1, *Edit2, *Edit3, *Edit4, *Edit5, *Edit6, *Edit7, *Edit8;
    TUpDown* UpDown1;
    // TIFF simplified.
    TComboBox *ComboBox16, *ComboBox17;
    // BMP.
    TComboBox *ComboBox6, *ComboBox7;
    // PNG: colours, background, filter, interlaced, compression.
    TComboBox *ComboBox10, *ComboBox11, *ComboBox12;
    TPanel* Panel1;
    TCheckBox* CheckBox6;
    // GIF full: image index, colours, transparent and its colour, interlaced,
    // background, delay and position.
    TEdit *Edit9, *Edit10, *Edit11, *Edit12;
    TUpDown* UpDown2;
    TComboBox* ComboBox5;
    TCheckBox *CheckBox4, *CheckBox5;
    TPanel *Panel3, *Panel4;
    TLabel* TransparentColourLabel; // follows the transparent box, as Panel3 does
    // GIF simplified.
    TComboBox* ComboBox18;
    // PCX.
    TComboBox *ComboBox8, *ComboBox9;
    // TGA: colours, background, compression, name, description.
    TComboBox* ComboBox14;
    TPanel* Panel5;
    TCheckBox* CheckBox1;
    TEdit *Edit13, *Edit14;
    // JPEG 2000: rate (shown x 1000) and colour space.
    TEdit* Edit15;
    TTrackBar* TrackBar1;
    TComboBox* ComboBox15;
    // "Original size" and "Compressed size" values of each page, by page.
    static constexpr int PageCountAll = 11;
    TLabel *OriginalSize[PageCountAll], *CompressedSize[PageCountAll];
    TLabel *OriginalSizeCaption[PageCountAll], *CompressedSizeCaption[PageCountAll];
    // The palette picker's Cancel caption, in the dialog's language.
    const std::string& PaletteCancelCaption() const { return FPaletteCancel; }

private:
    struct TWorking {
        int JpegQuality = 80, JpegDCT = 0, JpegSmooth = 0, JpegColorSpace = 2;
        bool JpegHuffman = false, JpegProgressive = false;
        int TiffCompression = 0, TiffIndex = 0, TiffPhotometric = 2, TiffX = 0, TiffY = 0;
        std::string TiffName, TiffDescription, TiffPageName;
        int TiffPageNumber = -1, TiffPageCount = -1;
        int Samples = 3, Bits = 8;
        TRDTIFFLZWDecoder TiffLZWDecoder = nullptr;
        TRDTIFFLZWEncoder TiffLZWEncoder = nullptr;
        TRDGIFLZWDecoder GifLZWDecoder = nullptr;
        TRDGIFLZWEncoder GifLZWEncoder = nullptr;
        // The colour items of BMP, PCX, PNG and TGA: what is shown is what is written.
        int BmpCompression = 0, BmpColour = 3;
        int PngColour = 2, PngFilter = 0, PngCompression = 5;
        bool PngInterlaced = false;
        TRGB PngBackground{};
        int GifIndex = 0, GifX = 0, GifY = 0, GifDelay = 0, GifBits = 8;
        bool GifTransparent = false, GifInterlaced = false;
        TRGB GifTransparentColor{}, GifBackground{};
        int PcxCompression = 1, PcxColour = 3;
        int TgaColour = 2;
        bool TgaCompressed = true;
        std::string TgaName, TgaDescription;
        TRGB TgaBackground{};
        double J2000Rate = 1.0;
        int J2000ColorSpace = 1;
    };
    void BuildOtherPages();
    // A control whose caption is a word of the word table, with ":" when Colon.
    void Say(TControl* Control, uint8_t Index, bool Colon);
    // Hides Control and the label just above it.
    void HideWithLabel(TControl* Control);
    // A label with that word just above Control.
    TLabel* Labelled(TControl* Control, uint8_t Index, bool Colon);
    struct TCaptionWord {
        TControl* Control;
        uint8_t Index;
        bool Colon;
    };
    std::vector<TCaptionWord> FWords;
    // A group box captioned by a word set between two spaces.
    TGroupBox* Group(TWinControl* Page, int Left, int Top, int Width, int Height, uint8_t Index);
    std::vector<std::pair<TGroupBox*, uint8_t>> FGroupWords;
    // The palette picker over the result's colour map (Entries of it), else
    // the colour dialog when allowed; the panel and Colour take the choice.
    bool PickColour(TPanel* Panel, int Entries, bool ColourDialog, TRGB& Colour);
    void BuildJPEGPages();
    void BuildTIFFPages();
    void BuildBMPAndPNGPages();
    TTabSheet* AddPage(const char* Name);
    int PageSlot(TTabSheet* Page) const;
    uint16_t PageBit(TTabSheet* Page) const;
    void Changed(bool AffectsPreview);
    void WriteBack();
    void ShowSize(TLabel* const* Labels, int64_t Bytes, TTabSheet* A, TTabSheet* B);
    bool LZWAvailable() const;

    uint16_t FPages = 0;
    TWorking W;
    bool FActivated = false, FUpdating = true;
    int FProgressMode = 1, FProgressOffset = 0;
    std::string FPaletteCancel = "&Cancel";
};

// Hands the component's settings to the dialog before it is shown: its
// parameters, the lock-preview default and whether Apply shows, the layout,
// dither method, language and its image as the source, shown without a copy:
// the dialog's first view must let go of it (SetExternalBitmap(nullptr))
// before the component's image is freed or replaced.
void RDIOConfigurePreviewsDialog(TfIOPreviews& Dialog, TRododUzIO* IO);
// What the input/output component's preview request does: shows its image in
// the dialog with Pages and answers whether the dialog closed with OK.
bool RDIOShowPreviewsDialog(TRododUzIO* IO, uint16_t Pages);

} // namespace tess
