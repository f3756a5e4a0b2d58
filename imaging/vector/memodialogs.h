#pragma once
// The dialogs the memo editor asks for a font (Ctrl+F) and a background colour
// (Ctrl+G). The editor owns one runner; the default one shows the class
// library's font and colour dialogs, owned by the editor while they run. A
// runner returns false when the user cancels, and then leaves its argument as
// it was.

#include "platform/classlib/graphics.h"

#include <memory>

namespace tess {

class TComponent;

class TRDMemoDialogs {
public:
    virtual ~TRDMemoDialogs() = default;
    // In: the font to preset; out after true: the chosen name, height, style and colour.
    virtual bool PickFont(TComponent* Owner, TFont& Font) = 0;
    // In: the colour to preset; out after true: the chosen colour.
    virtual bool PickColor(TComponent* Owner, TColor& Color) = 0;
};

std::unique_ptr<TRDMemoDialogs> NewRDMemoDialogs();

} // namespace tess
