#pragma once
// Fixed-length text helpers: the behaviour of several routines depends on a field width,
// so cutting, padding and trimming are done in one place.
#include <string>
#include <string_view>

// Every byte 'a'..'z' becomes 'A'..'Z'; other bytes unchanged.
void UpperCase(std::string& text);
// Every byte 'A'..'Z' becomes 'a'..'z'; other bytes unchanged.
void LowerCase(std::string& text);
std::string UpperCased(std::string_view text);
std::string LowerCased(std::string_view text);

// Length without trailing blanks, after a trailing run of TABs (among blanks) has been
// turned into blanks in the caller's text. 0 for a blank text.
int TrimmedLength(std::string& text);
// Blanks the text from its first '!' to the end, then applies TrimmedLength.
void StripComment(std::string& text);

// The text cut or padded with blanks to exactly `length` characters.
std::string FixedText(std::string_view text, std::size_t length);
// The text without trailing blanks.
std::string_view Trimmed(std::string_view text);
// An answer without what its line end left behind: trailing blanks, TABs and carriage returns.
std::string_view WithoutLineEnd(std::string_view text);
// The text without leading blanks.
std::string_view LeftAdjusted(std::string_view text);
// Without leading and trailing blanks.
std::string_view Stripped(std::string_view text);
// Case-insensitive comparison of two byte strings (ASCII letters only).
bool EqualIgnoringCase(std::string_view a, std::string_view b);
