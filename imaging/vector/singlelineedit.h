#pragma once
// The single-line editor of the vector layer's text objects: the class
// library's edit, except that Tab and the keys from Page Up to Down stay with
// it instead of moving the focus through the form, and a Tab typed is dropped.
// The vector layer owns, places and drives it.

#include "platform/classlib/edits.h"

namespace tess {

// Tab and Page Up .. Down: the keys the in-place editors keep from the form.
constexpr bool RDEditorKeepsKey(WORD Key) { return Key == 0x09 || (Key >= 0x21 && Key <= 0x28); }

class TRDEdit : public TEdit {
public:
    using TEdit::TEdit;
    void WndProc(TMessage& Message) override;

protected:
    void KeyPress(char& Key) override;
};

} // namespace tess
