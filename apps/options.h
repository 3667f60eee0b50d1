// options.h - the two options every program answers, --help and --version.
//
// Contract:
//  - answerOption: a command line of exactly one word, --help or
//    --version, is answered on standard output (printUsage's text, or
//    "PROGRAM (funcplot) VERSION") and gives true, for the program to end
//    with status 0; any other command line gives false and prints nothing.
//    A failed write is caught at exit, as every write to standard output
//    is (streams.h).
#pragma once

bool answerOption(int argc, char** argv, void (*printUsage)());

// The plotters' keys for their --help, from the formula line's to the
// window's: formulaLine heads the line's keys ("At the y= prompt" where the
// edition shows one), zoomKeys are the edition's own lines among those of
// a shown formula.
void printPlotterKeys(const char* formulaLine, const char* zoomKeys);
