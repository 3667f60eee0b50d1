// banner.cpp - the banner printed when the program is given an argument.
#include "panel.h"

#include <clocale>
#include <cstdio>
#include <cstring>
#include <langinfo.h>
#include <strings.h>
#include <string>

namespace {

// The banner as the program has always carried it: code page 866.
constexpr char bannerCp866[] =
    "\n"
    "\x8f\xe0\xae\xa3\xe0\xa0\xac\xac\xa0 \xaf\xae\xe1\xe2\xe0\xae\xa5\xad\xa8\xef "
    "\xa3\xe0\xa0\xe4\xa8\xaa\xae\xa2 \xe4\xe3\xad\xaa\xe6\xa8\xa9 \xae\xa4\xad\xae\xa3\xae "
    "\xa0\xe0\xa3\xe3\xac\xa5\xad\xe2\xa0\n"
    "\x91\xae\xe1\xe2\xa0\xa2\xa8\xab \x9d\xe0\xa4\xa0\xad, 1997\n";

// Code page 866 byte to a Unicode code point: ASCII and the Cyrillic letters
// (all the banner needs); anything else becomes '?'.
unsigned cp866CodePoint(unsigned char byte)
{
    if (byte < 0x80) return byte;
    if (byte < 0xb0) return 0x0410 + (byte - 0x80);                   // А..Я, а..п
    if (byte >= 0xe0 && byte < 0xf0) return 0x0440 + (byte - 0xe0);   // р..я
    if (byte == 0xf0) return 0x0401;                                  // Ё
    if (byte == 0xf1) return 0x0451;                                  // ё
    return '?';
}

void appendUtf8(std::string& out, unsigned cp)
{
    if (cp < 0x80) {
        out += char(cp);
    } else {
        out += char(0xc0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3f));
    }
}

// Code page 866 itself, under any of its names; raw CP866 on any other
// terminal (UTF-8 or ASCII alike) is unreadable.
bool localeIsCp866()
{
    std::string saved = std::setlocale(LC_CTYPE, nullptr);
    std::setlocale(LC_CTYPE, "");
    const char* codeset = nl_langinfo(CODESET);
    bool cp866 = false;
    for (const char* name : {"CP866", "IBM866", "866", "csIBM866"})
        if (codeset && strcasecmp(codeset, name) == 0) cp866 = true;
    std::setlocale(LC_CTYPE, saved.c_str());
    return cp866;
}

}   // namespace

void printBanner()
{
    const size_t length = sizeof bannerCp866 - 1;
    if (localeIsCp866()) {
        std::fwrite(bannerCp866, 1, length, stdout);
    } else {
        std::string text;
        for (size_t i = 0; i < length; ++i)
            appendUtf8(text, cp866CodePoint(static_cast<unsigned char>(bannerCp866[i])));
        std::fwrite(text.data(), 1, text.size(), stdout);
    }
    std::fflush(stdout);
}
