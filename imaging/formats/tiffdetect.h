#pragma once
// Content tests of the TIFF family: a TIFF file, a camera RAW file built on a
// TIFF structure (DNG among them) and an HD Photo file. Each looks only at the
// header and the first directory, answers false for anything short or
// malformed, and puts the stream's position back whatever the outcome.

namespace tess {

class TStream;

bool RDTryTIFFStream(TStream* Stream);
bool RDTryCameraRAWTIFFStream(TStream* Stream);
bool RDTryHDPStream(TStream* Stream);

} // namespace tess
