#include "imaging/formats/readahead.h"

namespace tess {

TRDReadAhead::TRDReadAhead(TStream* Source, int32_t BufferSize) : FSource(Source), FStream(Source) {
    if (!dynamic_cast<TRDBufferedReadStream*>(Source)) FStream = &FBuffered.emplace(Source, false, BufferSize);
}

TRDReadAhead::~TRDReadAhead() {
    if (FBuffered) FSource->SetPosition(FBuffered->GetPosition());
}

} // namespace tess
