#pragma once
// Encoders undone by the PostScript filters ASCII85Decode and RunLengthDecode, and
// the fitting of an image into a page.

#include <cstdint>

namespace tess {

// Encodes Length bytes from Input into Output (both advance), lines broken with
// CR LF past 74 characters and ended by "~>" CR LF. Counter grows by the number of
// group characters; returns every character written.
int RDASCII85Encode(const uint8_t*& Input, int Length, uint8_t*& Output, int& Counter);
// Output must hold twice Length plus one bytes; returns the bytes written, the end
// byte 128 included.
int RDRunLengthEncode(const uint8_t* Input, int Length, uint8_t* Output);
void RDFitSizeToBox(int Width, int Height, int BoxWidth, int BoxHeight, int& NewWidth, int& NewHeight);

} // namespace tess
