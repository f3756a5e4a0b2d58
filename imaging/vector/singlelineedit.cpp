#include "imaging/vector/singlelineedit.h"

#include "platform/window/messages.h"

namespace tess {

void TRDEdit::WndProc(TMessage& Message) {
    if (Message.Msg == CM_WANTSPECIALKEY && RDEditorKeepsKey(WORD(Message.WParam))) {
        // Claimed from the form's navigation; the key-up handling runs for it now.
        WORD key = WORD(Message.WParam);
        KeyUp(key, KeyDataToShiftState(Message.LParam));
        Message.Result = 1;
        return;
    }
    TEdit::WndProc(Message);
}

void TRDEdit::KeyPress(char& Key) {
    if (Key == '\t') Key = 0;
    TEdit::KeyPress(Key);
}

} // namespace tess
