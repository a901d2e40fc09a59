#pragma once
// The word parser: takes the first word off an answer line and tells whether
// it is a number or a text. Callers call it again on the same line, which loses one word
// at each call, until it reports that nothing is left.
#include "fileio_WIN/Format.h"

#include <string>

constexpr int kTokenNone = -1;   // the line is blank
constexpr int kTokenText = 0;    // the word is a text
constexpr int kTokenNumber = 1;  // the word is a number

// line:         on entry the text to parse; on return the rest after the word, padded to
//               the line's length (unchanged when nothing is left). Only the first 127
//               characters after left adjustment are kept.
// integerValue: set only when the word reads as a 32-bit integer.
// realValue:    set when the word is a number (the integer's value when it is one).
// word:         the word, cut or padded to word.length (unchanged when nothing is left).
// kind:         kTokenNone, kTokenText or kTokenNumber.
// Only the blank separates words; a TAB is part of a word. Words beginning with i or I, and
// the one-letter words d, D, e and E, are texts.
void ReadToken(std::string& line, int& integerValue, float& realValue, FixedField word, int& kind);
