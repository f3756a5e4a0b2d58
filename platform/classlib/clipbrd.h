#pragma once
// The clipboard as an object: opening nests, so several formats can be put on it
// in one go; the first one put after opening replaces what was there.

#include "platform/kernel/memory.h"
#include "platform/sys/exception.h"
#include "platform/sys/object.h"
#include "platform/sys/wintypes.h"

#include <string>

namespace tess {

TESS_EXCEPTION_CLASS(EClipboardException, Exception);

class TClipboard : public TPersistent {
public:
    ~TClipboard() override;
    // Raises EClipboardException when another holder has it open.
    void Open();
    void Close();
    int OpenCount() const { return FOpenCount; }
    void Clear();
    bool HasFormat(UINT Format);
    int GetFormatCount();
    UINT GetFormats(int Index);

    // Text as CF_TEXT; empty when there is none.
    std::string GetAsText();
    void SetAsText(const std::string& Value);
    // Hands the block over to the clipboard.
    void SetAsHandle(UINT Format, HGLOBAL Value);
    // A block the clipboard keeps owning, or null.
    HGLOBAL GetAsHandle(UINT Format);
    // Data of a format copied in and out as bytes.
    void SetBuffer(UINT Format, const void* Buffer, size_t Size);
    std::string GetBuffer(UINT Format);

    // Puts a bitmap or a picture on the clipboard as a device-independent bitmap.
    void Assign(TPersistent* Source) override;

protected:
    // Fills a bitmap or picture from the clipboard's device-independent bitmap.
    void AssignTo(TPersistent* Dest) override;

private:
    void Adding();
    int FOpenCount = 0;
    bool FEmptied = false;
};

// The process's clipboard object, made on first use.
TClipboard* Clipboard();
// Puts another object in its place (for tests); returns the previous one, which
// the caller then owns.
TClipboard* SetClipboard(TClipboard* NewClipboard);

} // namespace tess
