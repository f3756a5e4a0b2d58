#pragma once
// The memo editor of the vector layer: a small rich-text editor over 8-bit text
// in which every character points at a shared format record. The vector layer
// moves a memo's text, format list and character formats in while editing (or
// while drawing a memo) and moves them back out afterwards; the editor owns
// them only in between. Layout and drawing go through a TRDTextSurface.
//
// Indexes that do not fit (a character format outside the list) are read as the
// current format: held data may come from a file.

#include "imaging/vector/memodialogs.h"
#include "imaging/vector/memoformat.h"
#include "platform/classlib/controls.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tess {

class TRDBitmap;
class TRDCanvas;
class TRDTextSurface;

// Per character, plus one for the text end. A width or height of 0 means "not
// measured"; a position of -1 means "not laid out".
struct TRDMemoCharCache {
    uint16_t Width = 0;
    uint16_t Height = 0;
    uint8_t Leading = 0;
    uint8_t Descent = 0;
    int32_t X = -1;
    int32_t Y = -1;
};

enum : int { rdmLeft = 0, rdmTop = 1, rdmRight = 2, rdmBottom = 3 };

// The private clipboard format's name, and its number, registered by the text
// control unit's start hook (or on first use, before the library's start-up).
inline constexpr const char* kMemoClipboardName = "RODODUZ TEXTMEMO";
UINT RDMemoClipboardFormat();
void RDTextControlInitialize();
void RDTextControlFinalize();

// The private clipboard block: the n characters, a 0, then n records.
std::string RDMemoClipboardBlock(const std::string& Chars, const std::vector<TRDMemoFormat>& Records);
// Reads a block another program may have placed: false unless the characters
// end in a 0 and every record lies inside Size bytes.
bool RDParseMemoClipboardBlock(const uint8_t* Data, size_t Size, std::string& Chars,
                               std::vector<TRDMemoFormat>& Records);

class TRDTextControl : public TCustomControl {
public:
    explicit TRDTextControl(TComponent* AOwner);
    ~TRDTextControl() override;

    // Held memo data.
    std::string Text;
    std::vector<TRDMemoFormat> Formats;
    std::vector<int32_t> CharFormats;

    int Caret = 0;
    int CaretX = 0, CaretY = 0, CaretHeight = 0;
    std::unique_ptr<TFont> Font;
    std::unique_ptr<TBrush> TextBrush;
    std::unique_ptr<TPen> FramePen;
    std::unique_ptr<TBrush> FrameBrush;
    bool InsertMode = true;
    uint8_t Alignment = 0;
    double Zoom = 1.0;
    int SelStart = 0, SelEnd = 0;
    int AnchorX = 0, AnchorY = 0;
    TRDMemoFormat CurrentFormat;
    bool KeepColors = false;
    bool AutoHeight = false;
    int LineSpacing = 0;
    int FixedCharHeight = 0;
    std::vector<TRDMemoCharCache> Caches;
    bool CollectText = false;
    std::string CollectedText;
    TNotifyEvent OnCursorMoved;
    TRDBitmap* Background = nullptr; // borrowed: the view's back buffer (24-bit)
    std::array<double, 4> Margins{}; // percent of the box: left, top, right, bottom
    // Runs the font and colour dialogs; the class library's unless replaced.
    std::unique_ptr<TRDMemoDialogs> Dialogs;

    int GetLength() const { return static_cast<int>(Text.size()); }
    bool GetFixedFormat() const { return FFixedFormat; }
    void SetFixedFormat(bool Value);

    void PrepareText();
    void CompactFormats();
    void Update() override;

    // Layout and drawing; Width and Height are unscaled units.
    void LayoutAndDraw(TRDCanvas* Canvas, int X, int Y, int Width, int Height);
    void LayoutAndDraw(TRDTextSurface& Surface, int X, int Y, int Width, int Height);

    void InsertChar(char C);
    // Chars at the caret, as InsertChar of each would leave them, each in
    // its record of Records when given (one per character) or in the current format.
    void InsertChars(const std::string& Chars, const std::vector<TRDMemoFormat>* Records = nullptr);
    int DeleteChar(int I);
    void DeleteSelection();
    void AssignFormat(int I, const TRDMemoFormat& R);
    void FormatAt(int I);
    // The record character I uses, or the current format for an index that does not fit.
    const TRDMemoFormat& FormatOf(int I) const;

    void KeyDown(WORD& Key, TShiftState Shift) override;
    void KeyPress(char& Key) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void DblClick() override;
    void CopyToClipboard();
    void WndProc(TMessage& Message) override;
    void PasteFromClipboard();

    // Caret rules over the last layout's positions.
    int WordLeft(int From) const;
    int WordRight(int From) const;
    int LineHome(int From) const;
    int LineEnd(int From) const;
    int LineUp(int From) const;
    int LineDown(int From) const;
    int CaretFromPoint(int X, int Y) const;

    // Reason of the last refused paste of the private format (for the log and tests).
    const std::string& GetFailReason() const { return FFailReason; }

protected:
    void CreateParams(TCreateParams& Params) override;
    void Paint() override;
    void Resize() override;

private:
    // The index of R in Formats, added when missing, counted once more.
    int32_t CountFormat(const TRDMemoFormat& R);
    void ResizeCaches();
    void EmptyCachesFrom(int I);
    void MoveStep(int OldCaret, TShiftState Shift);
    void UpdateSelection(int OldCaret, int NewCaret, bool Extend);
    template <class Change>
    void Reformat(Change&& Apply);
    void ToggleStyle(uint8_t Bit);
    void SetParagraphAlignment(uint8_t Value);
    void ChooseFont();
    void ChooseBackColor();
    void PrepareBackground();
    bool FFixedFormat = false;
    std::unique_ptr<TBitmap> FOffscreen;
    std::string FFailReason;
};

} // namespace tess
