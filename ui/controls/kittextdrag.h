#pragma once
// Text drag and drop for the kit edit: a data object that serves a text as
// CF_TEXT and CF_UNICODETEXT (and lists the rich-text format, which nothing
// enables), its format enumerator, a drop source that drops on release and
// cancels on Escape, a drop target with overridable hooks, a reader of a
// foreign data object's formats, and the drag starter.
//
// Objects are reference counted (platform/classlib/dragdrop.h): the drag
// starter's objects live for one drag, a target as long as its registration.
// Nothing raises; refused requests answer with the error codes.

#include "platform/classlib/dragdrop.h"

#include <string>
#include <vector>

namespace tess {

// The clipboard number of "Rich Text Format", registered on first use.
UINT RichTextFormat();

class TSourceDataObject : public TInterfacedObject<IDataObject> {
public:
    TSourceDataObject(std::string Text, std::string RichText);
    HRESULT GetData(const FORMATETC& Format, STGMEDIUM& Medium) override;
    HRESULT GetDataHere(const FORMATETC& Format, STGMEDIUM& Medium) override;
    HRESULT QueryGetData(const FORMATETC& Format) override;
    HRESULT GetCanonicalFormatEtc(const FORMATETC& In, FORMATETC& Out) override;
    HRESULT SetData(const FORMATETC& Format, STGMEDIUM& Medium, bool Release) override;
    HRESULT EnumFormatEtc(DWORD Direction, IEnumFORMATETC** Out) override;
    HRESULT DAdvise(const FORMATETC& Format, DWORD Flags, void* Sink, DWORD* Connection) override;
    HRESULT DUnadvise(DWORD Connection) override;
    HRESULT EnumDAdvise(void** Out) override;

private:
    std::string FText, FRichText;
};

// Walks the three records the data object serves: text, Unicode text, rich text.
class TSourceEnumFormatEtc : public TInterfacedObject<IEnumFORMATETC> {
public:
    explicit TSourceEnumFormatEtc(int Position = 0) : FPosition(Position) {}
    HRESULT Next(ULONG Count, FORMATETC* Out, ULONG* Fetched) override;
    HRESULT Skip(ULONG Count) override;
    HRESULT Reset() override;
    HRESULT Clone(IEnumFORMATETC** Out) override;

private:
    int FPosition;
};

class TAEDropSource : public TInterfacedObject<IDropSource> {
public:
    HRESULT QueryContinueDrag(bool EscapePressed, DWORD KeyState) override;
    HRESULT GiveFeedback(DWORD Effect) override;
    bool NoDrop = false; // the last feedback said nothing can be dropped here
};

class TAEDropTarget : public TInterfacedObject<IDropTarget> {
public:
    HRESULT DragEnter(IDataObject* Data, DWORD KeyState, POINT Pt, DWORD* Effect) override;
    HRESULT DragOver(DWORD KeyState, POINT Pt, DWORD* Effect) override;
    HRESULT DragLeave() override;
    HRESULT Drop(IDataObject* Data, DWORD KeyState, POINT Pt, DWORD* Effect) override;

protected:
    // Points in screen coordinates.
    virtual void DropText(POINT Pt, const std::string& Text);
    virtual void DropRTF(POINT Pt, const std::string& Text);
    virtual void DropFiles(POINT Pt, const std::vector<std::string>& Files);
    virtual void DragMouseMove(POINT Pt, bool& Allow);
    DWORD DropKeyState = 0; // the key state of the drop in progress

private:
    bool FAcceptable = false;
};

// Reads a foreign data object: its formats, a text, a file list.
class TEnumFormats {
public:
    explicit TEnumFormats(IDataObject* Data);
    bool HasFormat(UINT Format);
    // The text of a format offered as a memory block, up to its first zero.
    std::string Text(UINT Format);
    // The names of a CF_HDROP block; empty when there are none.
    std::vector<std::string> Files();
    // Why the enumerator was refused, empty when it was not.
    std::string Error;

private:
    TComRef<IDataObject> FData;
    TComRef<IEnumFORMATETC> FEnum;
};

// Runs a drag of the text; DRAGDROP_S_CANCEL when the last feedback said
// nothing could be dropped, else what DoDragDrop answered.
HRESULT StartTextDrag(const std::string& Text, const std::string& RichText, DWORD OkEffects, DWORD* Effect);

} // namespace tess
