#include "imaging/formats/formatparams.h"

#include "imaging/core/bitmap.h"

namespace tess {

TRDFormatParams::TRDFormatParams() = default;
TRDFormatParams::~TRDFormatParams() = default;

} // namespace tess
