// glyphs.h - the 8-pixel-wide console fonts, generated at build time from the
// VGA console fonts (fontgen.cpp).  Indexed by code page 437 code; each byte
// is one glyph row, bit 7 the leftmost pixel.  Codes without a glyph are blank.
#pragma once

extern const unsigned char glyphs8x16[256][16];
extern const unsigned char glyphs8x14[256][14];
