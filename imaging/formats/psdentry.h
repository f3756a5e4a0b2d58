#pragma once
// Puts the PSD reader and writer into the input/output component: loads and
// saves by name and by stream, parameter-only reads, and content detection.
// A load takes the merged image, and the transparency of a file's only layer
// as the image's alpha channel. With PSD_LOADLAYERS and an attached layered
// view the file's layers become the view's layers instead (replacing them, or
// appended with PSD_REPLACELAYERS false); a file without layers still gives
// the merged image, and a damaged one leaves the view as it was. A save
// writes the image as the file's one layer and its merged image; from a view
// with several layers, each layer (copied: the view keeps its own) and their
// merged picture.

namespace tess {

// Run by the input/output unit's start hook, after the format registry exists.
void RDPSDEntryInitialize();

} // namespace tess
