/*
 * Formats a number with at most six significant digits: 1234567 gives "1.23457e+06".
 */
#include "config/ShortNumber.h"

#include <cstdio>

std::string ShortNumber(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}
