#pragma once
// Gaussian blur of grey images, soft shadows built from an alpha channel, and
// matching an image's channel histograms to a reference image (the RAW
// decoder matches a decoded image to its embedded thumbnail with it).

namespace tess {

class TRDBitmap;

// Gives Target the blue, green and red histograms of Reference. Nothing
// happens for a reference that is not 24-bit or is empty; targets other than
// 24-bit and 48-bit are left unchanged.
void RDMatchHistogram(TRDBitmap& Reference, TRDBitmap& Target);

} // namespace tess
