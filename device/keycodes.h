// keycodes.h - the codes readKey gives, named.
//
// Contract:
//  - A key is one code 0..255: ASCII for the printable keys and the few
//    control keys below, code page 437 for other characters.
//  - An extended key is two codes: keyExtended (0), then its PC scan code
//    (the ScanCode values below; F1..F10 are scanF1 + 0..9).
//  - These are the only names for key codes in the tree: the backends'
//    translation, the entry line, the editions and the test scripts use them.
#pragma once

enum KeyCode : int {
    keyExtended = 0,   // a scan code follows
    keyBackspace = 8,
    keyTab = 9,
    keyEnter = 13,
    keyEscape = 27,
    keyPlus = '+',    // 43
    keyMinus = '-',   // 45
    keyTrace = 'T',   // and keyTraceLower: trace on or off while a formula is shown
    keyTraceLower = 't',
};

enum ScanCode : int {
    scanShiftTab = 15,
    scanF1 = 59,   // F1..F10: 59..68
    scanHome = 71,
    scanUp = 72,
    scanPageUp = 73,
    scanLeft = 75,
    scanRight = 77,
    scanEnd = 79,
    scanDown = 80,
    scanPageDown = 81,
    scanInsert = 82,
    scanDelete = 83,
    scanF11 = 133,
    scanF12 = 134,
};
