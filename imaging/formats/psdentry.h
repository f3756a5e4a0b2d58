#pragma once
// Puts the PSD reader and writer into the input/output component: loads and
// saves by name and by stream, parameter-only reads, and content detection.
// The component's image is one layer: a load takes the merged image, and the
// transparency of a file's only layer as the image's alpha channel; a save
// writes the image as the file's one layer and its merged image.

namespace tess {

// Run by the input/output unit's start hook, after the format registry exists.
void RDPSDEntryInitialize();

} // namespace tess
