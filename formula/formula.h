// formula.h - the formula engine: entry line, scanner, evaluator, fault trap.
//
// Contract:
//  - formulaText holds the last typed line (formulaLimit characters and a
//    NUL); readFormulaLine fills it from the keyboard with echo, as an
//    editable line with recall of the lines typed before in this run.
//  - scanFormula reads lines until one is accepted into the token list; a
//    refused line stays on the screen for the next attempt, with its
//    reason (formulaRefusal) beside it until the next key.
//  - evaluateFormula(x) returns -f(x) for the accepted formula.  It never
//    stops the program: a domain error, singularity, overflow or division
//    by zero sets mathFault to 1 and the caller drops the sample.
//  - The formula limit (60 or 30) is a build setting of the formula
//    library; nothing outside formula/ depends on it at compile time.
#pragma once

#include <csignal>

extern const int formulaLimit;
extern char formulaText[];

// Where the entry line stands and how it is blanked, per program.
struct EntryLineProfile {
    int row;                  // text row of the line
    int blankColumn;          // where the blanking text starts
    int firstColumn;          // column of character 0
    bool blankByTextOutput;   // true: 31 spaces by text output; false: "y=" and max(29, length of
                              // the line before) spaces by console output
    int reasonRow;            // where a refused line's reason stands (row, column)
    int reasonColumn;
};
// Row 29, "y=" prompt; its characters from column 4 at the limit 60 (so
// that 60 and the caret fit the panel's box), else from column 5.
extern const EntryLineProfile panelEntryLine;
extern const EntryLineProfile pictureEntryLine;       // row 2, column 3, blank field
void setEntryLine(const EntryLineProfile& profile);   // default: panelEntryLine

// Reads one line into formulaText.  Printable codes 32..127 are inserted
// at the insertion point while the line is below formulaLimit; Backspace
// and Delete remove the character before and under it; Left, Right, Home
// and End move it; Up and Down step through the history, newest first, the
// line being typed coming back after the newest; Enter ends the line.  Any
// other code or extended key does nothing; codes 128..255 (characters
// the line cannot take) are inserted too, for the scanner to refuse.  The
// character under the insertion point is drawn inverted
// (consoleWriteInverted); at the end of the line its empty cell is
// underlined (consoleWriteCaret); once Enter has ended it, nothing marks it.
void readFormulaLine();
// The same on the line last ended, as it was typed and still shown: the
// insertion point on character `at`, and `reason` beside the line (in the
// program's plot area, what was under it put back) until a key.
void readRefusedLine(int at, const char* reason);
// The history: every line ended with Enter, as typed, the 50 newest, with
// neither empty lines nor a line equal to the newest kept.  Cleared at
// start-up and by this call (for runs of a program within one process).
void clearFormulaHistory();
void scanFormula();
// Called with formulaText each time scanFormula has accepted a line, and
// with null as it starts asking for one; null: nobody listens.  The page
// sets it, so that its address is always a link to the formula shown, and
// a new link's formula knows whether a line is being typed.
extern void (*onFormulaAccepted)(const char* text);
// One attempt on a given line, without the keyboard: copies text (at most
// formulaLimit characters) into formulaText and scans it.  True: accepted
// into the token list.  False: refused, the token list left empty and
// formulaRefusal saying why.
bool scanFormulaText(const char* text);
// Why the last line scanned was refused: a short reason in plain English
// and the index of its first character at fault.
struct FormulaRefusal {
    int at;
    char reason[48];
};
extern FormulaRefusal formulaRefusal;

// -f(x) for the accepted formula.  After a fault the value is unspecified
// (it may be infinite or NaN): test mathFault before using it.
double evaluateFormula(double x);

// Set to 1 by the fault handlers; cleared by the renderer before a sample.
extern volatile std::sig_atomic_t mathFault;
// Sets mathFault; the signal stays handled for the whole run.
void onFloatingPointSignal(int signal);
// The math functions' error report: a total loss of significance (sin, cos
// or tan of an argument beyond 2^31), the one error that is not found by
// testing results.  Writes "name: TLOSS error" to the error console; the
// sample is not marked.
void mathErrorHook(const char* name);
// Installs onFloatingPointSignal for SIGFPE; false if the system refused.
bool installFaultTrap();
// The fatal stop: "System error" by console output, then abnormal termination.
[[noreturn]] void systemError();
// "\r\nAbnormal program termination\r\n" on standard error, exit status 3.
[[noreturn]] void abnormalTermination();
