#pragma once
// Opening the clipboard for the private blocks of the vector unit: another
// program may hold it for a moment, so opening is retried briefly; the closer
// closes it when the reading or writing scope ends.

#include "platform/window/clipboard.h"

namespace tess {

bool RDOpenClipboard(HWND Owner);

struct TClipboardCloser {
    ~TClipboardCloser() { CloseClipboard(); }
};

} // namespace tess
