// window_sdl.cpp - placeholder until the SDL backend lands.
#include "window.h"
void useWindowBackend() {}
KeyTranslation translateKey(int32_t, uint16_t) { return {KeyTranslation::none, 0, {0, 0}}; }
int translateText(const char*, int*, int) { return 0; }
int translateButtons(uint32_t) { return 0; }
