#pragma once
// Reordering the colour channels of an image in place, by an order string
// such as "BGR". Letter k (case does not matter) names the channel that byte
// k - 1 of each pixel takes: B is byte 0, G byte 1, R byte 2, so "RGB"
// exchanges red and blue and "BGR" changes nothing. Only rd24RGB bitmaps and
// orders of exactly three of these letters are handled; anything else is left
// unchanged.

#include "imaging/core/colorreduction.h"

#include <string>

namespace tess {

class TRDBitmap;

// OnProgress gets, after each row, the percentage of the rows done before it.
void RDReorderChannels(TRDBitmap& Bitmap, const std::string& Order, TObject* Sender = nullptr,
                       const TRDProgressEvent& OnProgress = nullptr);

} // namespace tess
