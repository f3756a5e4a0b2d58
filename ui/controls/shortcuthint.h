#pragma once
// The glass button's companions: the borderless window that shows a button's
// keyboard shortcut beside it, the rich-hint description a button publishes,
// and the banded two-colour fill the window paints with.

#include "platform/classlib/forms.h"
#include "platform/classlib/graphics.h"
#include "platform/sys/lists.h"
#include "ui/controls/gdippicture.h"

#include <memory>
#include <string>

namespace tess::kitglass {

// Steps bands from FromColor to ToColor (system colours resolved) across Rect;
// band lengths are rounded and not cut at the far edge; the last band is one
// increment short of ToColor. Steps 0 counts as 1.
void DrawSteppedGradient(TCanvas* Canvas, TColor FromColor, TColor ToColor, bool Horizontal, const TRect& Rect,
                         int Steps);

class TKitHintInfo : public TPersistent {
public:
    TKitHintInfo();
    ~TKitHintInfo() override;
    // Only from another hint info; other sources are ignored.
    void Assign(TPersistent* Source) override;
    std::string Title;
    bool ShowHelp = false;
    TStringList* GetNotes() const { return FNotes.get(); }
    void SetNotes(TStrings* Value) { FNotes->Assign(Value); }
    TGDIPPicture* GetPicture() const { return FPicture.get(); }
    void SetPicture(TGDIPPicture* Value) { FPicture->Assign(Value); }

private:
    std::unique_ptr<TStringList> FNotes;
    std::unique_ptr<TGDIPPicture> FPicture;
};

class TShortCutHintWindow : public THintWindow {
public:
    explicit TShortCutHintWindow(TComponent* AOwner);
    void WndProc(TMessage& Message) override;
    // The band colours. Black text on a black default would be unreadable:
    // a new window starts in the hint colours.
    TColor Color = clInfoBk;
    TColor ColorTo = clInfoBk;

protected:
    void CreateParams(TCreateParams& Params) override;
    void Paint() override;
    void Resize() override;
};

} // namespace tess::kitglass
