// entry.cpp - the formula entry line: blanking, echo, Backspace, Enter.
#include "formula.h"
#include "device.h"
#include "keycodes.h"

#ifndef FORMULA_LIMIT
#error "FORMULA_LIMIT is set by the formula library's build"
#endif

const int formulaLimit = FORMULA_LIMIT;
char formulaText[FORMULA_LIMIT + 1];

const EntryLineProfile panelEntryLine{29, 5, false};
const EntryLineProfile pictureEntryLine{2, 3, true};

namespace {

// The program's entry line: chosen once by its start-up (setEntryLine), read
// by every readFormulaLine, which scanFormula calls without arguments.
const EntryLineProfile* entryLine = &panelEntryLine;

constexpr char pictureBlank[] = "                               ";   // 31 spaces
static_assert(sizeof pictureBlank == 32);
// The panel prompt: "y=", then at least 29 spaces and at least as many as
// the line before has characters, so no tail of it stays on the screen.
constexpr int panelBlankSpaces = 29;
constexpr char spaces[] = "                                                                ";
static_assert(sizeof spaces - 1 >= FORMULA_LIMIT && FORMULA_LIMIT >= 0);

constexpr int blankColumn = 3;

}   // namespace

void setEntryLine(const EntryLineProfile& profile) { entryLine = &profile; }

// Reads one line into formulaText: printable codes up to the limit, each
// echoed at its own cell; Backspace takes one back; Enter ends the line.
void readFormulaLine()
{
    const EntryLineProfile& line = *entryLine;
    setTextPosition(line.row, blankColumn);
    if (line.blankByTextOutput) {
        outText(pictureBlank);
    } else {
        int previous = 0;
        while (previous < formulaLimit && formulaText[previous] != '\0') ++previous;
        consoleWrite("y=", 2);
        consoleWrite(spaces, previous > panelBlankSpaces ? previous : panelBlankSpaces);
    }

    int n = 0;
    for (;;) {
        // Codes 128-255 come out negative and so are never printable.
        const int code = static_cast<signed char>(readKey());
        if (code == keyBackspace) {
            if (n > 0) {
                --n;
                setTextPosition(line.row, line.firstColumn + n);
                consoleWrite(" ", 1);
            }
        } else if (code >= 32 && n < formulaLimit) {
            setTextPosition(line.row, line.firstColumn + n);
            formulaText[n] = char(code);
            consolePrintf("%c", code);
            ++n;
        } else if (code == keyEnter) {
            formulaText[n] = '\0';
            return;
        }
    }
}
