#pragma once
// A real number as the programs' messages show it: at most six significant digits, no
// trailing zeros ("%.6g"), so a message quotes the answer as it was meant.
#include <string>

std::string ShortNumber(double value);
