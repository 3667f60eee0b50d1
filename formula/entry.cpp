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

// At the limit 60 the panel's line starts a column further left, so that
// 60 characters and the caret after them fit its box.
const EntryLineProfile panelEntryLine{29, FORMULA_LIMIT > 30 ? 2 : 3, FORMULA_LIMIT > 30 ? 4 : 5, false, 26, 5};
const EntryLineProfile pictureEntryLine{2, 3, 3, true, 4, 3};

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

// Lines ended with Enter, oldest first, as typed: the scanner folds
// formulaText to lower case only after readFormulaLine has kept it here.
constexpr int historyCapacity = 50;
char history[historyCapacity][FORMULA_LIMIT + 1];
int historyCount = 0;

// The last line ended, as typed, for a next attempt on it.
char endedLine[FORMULA_LIMIT + 1];

// The line being edited in formulaText[0..length).
struct Edit {
    const EntryLineProfile* line;
    int length;
    int point;      // the insertion point, 0..length
    int recalled;   // the history line shown, 1 the newest; 0: the line being typed
    // The cell after the last one the echo drew before the caret marked
    // the end of the line: where the text position stands after Enter, so
    // what the program writes next lands where it always has.
    int drawnTo;
    bool marking;                    // the insertion point is shown
    char typed[FORMULA_LIMIT + 1];   // the line being typed, kept while history is shown
};

// Blanks the field as the program's prompt always has.
void blankField(const EntryLineProfile& line)
{
    setTextPosition(line.row, line.blankColumn);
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
// under the insertion point), at the end an underlined blank where the
// insertion point stands, past it a blank.
void drawCells(Edit& e, int from, int to)
{
    if (from >= to) return;
    setTextPosition(e.line->row, e.line->firstColumn + from);
    for (int i = from; i < to; ++i) {
        if (i < e.length && i == e.point && e.marking) consoleWriteInverted(formulaText[i]);
        else if (i < e.length) consoleWrite(&formulaText[i], 1);
        else if (i == e.point && e.marking) consoleWriteCaret(' ');
        else consoleWrite(" ", 1);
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
    drawCells(e, e.point - 1, e.length + 1);
    e.drawnTo = e.length;
}

// Removes the character at index `at` (none outside the line); the cells
// from there to the old end move left, the old last cell goes blank.
void deleteCharacter(Edit& e, int at)
{
    if (at < 0 || at >= e.length) return;
    std::memmove(formulaText + at, formulaText + at + 1, size_t(e.length - at - 1));
    --e.length;
    if (e.point > at) --e.point;
    drawCells(e, at, e.length + 2);
    e.drawnTo = e.length + 1;
}

// Moves the insertion point to `to` within 0..length, redrawing the cells
// it leaves and enters.
void movePoint(Edit& e, int to)
{
    if (to < 0 || to > e.length || to == e.point) return;
    const int from = e.point;
    e.point = to;
    drawCells(e, from, from + 1);
    drawCells(e, to, to + 1);
    if (to < e.length) e.drawnTo = to + 1;
    else if (from < e.length) e.drawnTo = from + 1;
}

// Shows text in place of the line, the insertion point at its end; every
// cell of either line is redrawn, those past the new end blank.
void replaceLine(Edit& e, const char* text)
{
    const int old = e.length;
    int n = 0;
    for (; n < formulaLimit && text[n] != '\0'; ++n) formulaText[n] = text[n];
    e.length = e.point = n;
    drawCells(e, 0, (old > n ? old : n) + 1);
    if (old > 0 || n > 0) e.drawnTo = old > n ? old : n;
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
    e.marking = false;
    if (e.point < e.length) e.drawnTo = e.point + 1;
    drawCells(e, e.point, e.point + 1);
    e.point = e.length;
    setTextPosition(e.line->row, e.line->firstColumn + (e.drawnTo > e.length ? e.drawnTo : e.length));
    formulaText[e.length] = '\0';
    std::memcpy(endedLine, formulaText, size_t(e.length) + 1);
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

// A refused line's reason in the plot area beside the line, and what it
// covers, put back at the next key.  Room for a row of 80 cells.
struct Reason {
    unsigned char under[80 * 4 * 16 + 4];
    int x, y;   // its top-left corner on the screen; x < 0: none shown
};

void showReason(const EntryLineProfile& line, const char* text, Reason& r)
{
    r.x = -1;
    const int cell = videoHeight() == 350 ? 14 : 16;
    int n = int(std::strlen(text));
    if (n > 81 - line.reasonColumn) n = 81 - line.reasonColumn;
    if (n <= 0) return;
    const int x = (line.reasonColumn - 1) * 8, y = (line.reasonRow - 1) * cell;
    const ViewPoint a = screenToView(x, y), b = screenToView(x + n * 8 - 1, y + cell - 1);
    if (imageSize(a.x, a.y, b.x, b.y) > long(sizeof r.under)) return;
    getImage(a.x, a.y, b.x, b.y, r.under);
    r.x = x;
    r.y = y;
    setTextPosition(line.reasonRow, line.reasonColumn);
    consoleWrite(text, n);
}

void hideReason(Reason& r)
{
    if (r.x < 0) return;
    const ViewPoint a = screenToView(r.x, r.y);
    putImage(a.x, a.y, r.under, putOverwrite);
    r.x = -1;
}

// Edits the line until Enter, which ends it and keeps it in the history.
// Codes 1..31 other than those named do nothing; 32..255 are characters.
void editLine(Edit& e, Reason* reason)
{
    for (;;) {
        const int code = readKey();
        if (reason) hideReason(*reason);
        reason = nullptr;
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

}   // namespace

void setEntryLine(const EntryLineProfile& profile) { entryLine = &profile; }

void clearFormulaHistory() { historyCount = 0; }

// Reads one line into formulaText after blanking its field; each key acts
// at the insertion point, Enter ends the line and keeps it in the history.
void readFormulaLine()
{
    blankField(*entryLine);
    Edit e{entryLine, 0, 0, 0, 0, true, {}};
    drawCells(e, 0, 1);
    editLine(e, nullptr);
}

// The refused line comes back as typed, its cells as Enter left them.
void readRefusedLine(int at, const char* reason)
{
    Edit e{entryLine, 0, 0, 0, 0, true, {}};
    e.length = int(std::strlen(endedLine));
    std::memcpy(formulaText, endedLine, size_t(e.length) + 1);
    e.point = at < 0 ? 0 : at > e.length ? e.length : at;
    e.drawnTo = e.length;
    drawCells(e, e.point, e.point + 1);
    static Reason shown;
    showReason(*entryLine, reason, shown);
    editLine(e, &shown);
}
