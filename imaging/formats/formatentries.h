#pragma once
// Puts the TIFF, JPEG and PNG readers and writers into the input/output component:
// their entry points and their content detectors; GIF, BMP, ICO/CUR, TGA and
// PCX/DCX, JPEG 2000, DICOM and HD Photo register their own from here.

namespace tess {

// Run by the input/output unit's start hook, after the format registry exists.
void RDFormatEntriesInitialize();

} // namespace tess
