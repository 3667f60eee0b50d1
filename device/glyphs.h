// glyphs.h - the 8-pixel-wide console fonts, generated at build time from the
// VGA console fonts (fontgen.cpp).  Indexed by code page 437 code; each byte
// is one glyph row, bit 7 the leftmost pixel.  Codes without a glyph are blank.
// A page links only the table of the one mode its program sets
// (web_program, web/page.cmake): there the other name stays unresolved,
// weak, and is never read.
#pragma once

#ifdef __EMSCRIPTEN__
#define GLYPH_TABLE extern __attribute__((weak))
#else
#define GLYPH_TABLE extern
#endif
GLYPH_TABLE const unsigned char glyphs8x16[256][16];
GLYPH_TABLE const unsigned char glyphs8x14[256][14];
