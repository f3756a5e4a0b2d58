#pragma once
// Private to drag and drop: what the in-process loop and the bridge to other
// programs share.

#include "platform/classlib/dragdrop.h"

#include <string>
#include <vector>

namespace tess::dragdrop {

// The registered target of the window under a screen point, or of its nearest
// registered ancestor; null (and Found null) when there is none.
IDropTarget* TargetAt(POINT Pt, HWND* Found);

// Installs the receiver of other programs' drags (once).
void InstallOutsideSink();

// The types another program may ask of our data object, and their bytes.
std::vector<std::string> OutsideTypesOf(IDataObject* Data);
bool OutsideBytesOf(IDataObject* Data, const std::string& Type, std::string& Out);

// The local file names of a text/uri-list (file URIs, percent-decoded).
std::vector<std::string> FilesOfUriList(const std::string& List);
// A CF_HDROP block naming the files in UTF-16.
std::string DropFilesBlock(const std::vector<std::string>& Files);

} // namespace tess::dragdrop
