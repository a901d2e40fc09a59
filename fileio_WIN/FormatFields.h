#pragma once
// Single fields of formatted output for writers that put out many rows: the same bytes as
// the Fw.d and Iw edit descriptors of WriteFormatted (rounding half away from zero from the
// exact binary value, no minus sign on a value that rounds to zero, the leading zero dropped
// when only that makes the field fit, w asterisks when nothing does, no padding for w = 0),
// without parsing a format or building a value list. Each appends its field to `out`.
#include <string>

// Fw.d for 0 <= w and 0 <= d; any real, NaN and infinities included.
void AppendFixedField(std::string& out, double value, int width, int decimals);
// Iw for 0 <= w.
void AppendIntegerField(std::string& out, long long value, int width);
