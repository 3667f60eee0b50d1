// entry.cpp - the formula entry line: blanking, echo, editing, history, Enter.
#include "formula.h"
#include "device.h"
#include "keycodes.h"

#include <cstring>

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

// Lines ended with Enter, oldest first, as typed: the scanner folds
// formulaText to lower case only after readFormulaLine has kept it here.
constexpr int historyCapacity = 50;
char history[historyCapacity][FORMULA_LIMIT + 1];
int historyCount = 0;

// The line being edited in formulaText[0..length).
struct Edit {
    const EntryLineProfile* line;
    int length;
    int point;                       // the insertion point, 0..length
    int recalled;                    // the history line shown, 1 the newest; 0: the line being typed
    int drawnTo;                     // the cell after the last one drawn, where the text position stands
    char typed[FORMULA_LIMIT + 1];   // the line being typed, kept while history is shown
};

// Blanks the field as the program's prompt always has.
void blankField(const EntryLineProfile& line)
{
    setTextPosition(line.row, blankColumn);
    if (line.blankByTextOutput) {
        outText(pictureBlank);
        return;
    }
    int previous = 0;
    while (previous < formulaLimit && formulaText[previous] != '\0') ++previous;
    consoleWrite("y=", 2);
    consoleWrite(spaces, previous > panelBlankSpaces ? previous : panelBlankSpaces);
}

// Draws cells from..to-1 as the line now stands: a character (inverted
// under the insertion point) or, past the end, a blank.  The text position
// is left after the last cell, where the echo has always left it.
void drawCells(Edit& e, int from, int to)
{
    if (from >= to) return;
    e.drawnTo = to;
    setTextPosition(e.line->row, e.line->firstColumn + from);
    for (int i = from; i < to; ++i) {
        if (i >= e.length) consoleWrite(" ", 1);
        else if (i == e.point) consoleWriteInverted(formulaText[i]);
        else consoleWrite(&formulaText[i], 1);
    }
}

// Inserts c at the insertion point, unless the line is at its limit.
void insertCharacter(Edit& e, char c)
{
    if (e.length >= formulaLimit) return;
    std::memmove(formulaText + e.point + 1, formulaText + e.point, size_t(e.length - e.point));
    formulaText[e.point] = c;
    ++e.length;
    ++e.point;
    drawCells(e, e.point - 1, e.length);
}

// Removes the character at index `at` (none outside the line); the cells
// from there to the old end move left, the old last cell goes blank.
void deleteCharacter(Edit& e, int at)
{
    if (at < 0 || at >= e.length) return;
    std::memmove(formulaText + at, formulaText + at + 1, size_t(e.length - at - 1));
    --e.length;
    if (e.point > at) --e.point;
    drawCells(e, at, e.length + 1);
}

// Moves the insertion point to `to` within 0..length, redrawing the cells
// it leaves and enters (a cell past the end is never touched).
void movePoint(Edit& e, int to)
{
    if (to < 0 || to > e.length || to == e.point) return;
    const int from = e.point;
    e.point = to;
    if (from < e.length) drawCells(e, from, from + 1);
    if (to < e.length) drawCells(e, to, to + 1);
}

// Shows text in place of the line, the insertion point at its end; every
// cell of either line is redrawn, those past the new end blank.
void replaceLine(Edit& e, const char* text)
{
    const int old = e.length;
    int n = 0;
    for (; n < formulaLimit && text[n] != '\0'; ++n) formulaText[n] = text[n];
    e.length = e.point = n;
    drawCells(e, 0, old > n ? old : n);
}

// Steps through the history, +1 older (Up) and -1 newer (Down); past the
// newest the line being typed comes back.  Edits to a shown history line
// last until the next step.
void recall(Edit& e, int step)
{
    const int to = e.recalled + step;
    if (to < 0 || to > historyCount) return;
    if (e.recalled == 0) {
        std::memcpy(e.typed, formulaText, size_t(e.length));
        e.typed[e.length] = '\0';
    }
    e.recalled = to;
    replaceLine(e, to == 0 ? e.typed : history[historyCount - to]);
}

// Keeps a line ended with Enter, unless it is empty or equal to the
// newest kept; at the cap the oldest makes room.
void keepInHistory(const char* text)
{
    if (text[0] == '\0') return;
    if (historyCount > 0 && std::strcmp(history[historyCount - 1], text) == 0) return;
    if (historyCount == historyCapacity) {
        std::memmove(history[0], history[1], sizeof history - sizeof history[0]);
        --historyCount;
    }
    std::memcpy(history[historyCount], text, std::strlen(text) + 1);
    ++historyCount;
}

// Ends the line: no cell stays marked, the text position stands after the
// line (or after a blank a Backspace left there), so what the program
// writes next never lands on it; the line goes into the history.
void endLine(Edit& e)
{
    movePoint(e, e.length);
    if (e.drawnTo < e.length) setTextPosition(e.line->row, e.line->firstColumn + e.length);
    formulaText[e.length] = '\0';
    keepInHistory(formulaText);
}

// An extended key's action on the line; the keys not named here do nothing.
void extendedKey(Edit& e, int scanCode)
{
    switch (scanCode) {
    case scanLeft: movePoint(e, e.point - 1); break;
    case scanRight: movePoint(e, e.point + 1); break;
    case scanHome: movePoint(e, 0); break;
    case scanEnd: movePoint(e, e.length); break;
    case scanDelete: deleteCharacter(e, e.point); break;
    case scanUp: recall(e, 1); break;
    case scanDown: recall(e, -1); break;
    default: break;
    }
}

}   // namespace

void setEntryLine(const EntryLineProfile& profile) { entryLine = &profile; }

void clearFormulaHistory() { historyCount = 0; }

// Reads one line into formulaText after blanking its field; each key acts
// at the insertion point, Enter ends the line and keeps it in the history.
void readFormulaLine()
{
    blankField(*entryLine);
    Edit e{entryLine, 0, 0, 0, 0, {}};
    for (;;) {
        // Codes 128-255 come out negative and so are never printable.
        const int code = static_cast<signed char>(readKey());
        if (code == keyExtended) {
            extendedKey(e, readKey());
        } else if (code == keyBackspace) {
            deleteCharacter(e, e.point - 1);
        } else if (code >= 32) {
            insertCharacter(e, char(code));
        } else if (code == keyEnter) {
            endLine(e);
            return;
        }
    }
}
