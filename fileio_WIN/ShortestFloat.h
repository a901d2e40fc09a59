#pragma once
// The shortest decimal form of a single-precision real, character for character as
// std::to_chars(first, last, value) writes it with no format argument: the fewest significant
// digits that read back (round half to even) to the same float, the closest such decimal to
// the value and the even one of two equally close; fixed notation ("0.001", "1234567") or
// scientific ("1e-05", "1.5e+10"), whichever is shorter, fixed on a tie, and a fixed integer of
// 2^24 and above written with the value's exact digits; "inf", "-inf", "nan", "-nan", "-0".
//
// The routine stores whole words rather than single characters, so it needs more room than it
// writes.

// The longest output: a sign, nine digits, a point and a four-character exponent
// ("-1.00371435e-36").
inline constexpr int kShortestFloatMaxChars = 15;

// The room ShortestFloatChars needs at `first`: it may store beyond the end it returns, up to
// this many bytes from `first`.
inline constexpr int kShortestFloatRoom = 24;

// Writes the form of `value` at `first` and returns the end of what it wrote (no terminating
// zero).
char* ShortestFloatChars(char* first, float value);
