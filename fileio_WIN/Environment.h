#pragma once
// Logical names (environment variables of the suite), the display name of a file and the
// two clock helpers.
#include <string>
#include <string_view>

// Looks the name up without regard to case. When it exists its value replaces `value`
// (cut or padded to `fieldLength` when that is given) and defined tells whether it has at
// least one character; when it does not exist `value` is left as the caller set it.
void GetLogical(std::string_view name, std::string& value, bool& defined, std::size_t fieldLength = 0);
// Convenience: the trimmed value, or `fallback` when the name is undefined.
std::string LogicalValue(std::string_view name, std::string_view fallback = "");
// True when the logical name is defined with exactly the value "TRUE" (trailing blanks ignored).
bool LogicalIsTrue(std::string_view name);
// Defines the name (in upper case) with the trimmed value; a blank value removes it.
void SetLogical(std::string_view name, std::string_view value, bool& done);

// The display name of a file: "#nn" names a numbered channel; anything else its full path.
std::string UnitFileName(std::string_view name);

// seed = 2 x (whole seconds since local midnight) + 1; start = elapsed-clock minutes.
void SeedFromClock(int& seed, float& start);
// Minutes on the elapsed-time clock since `start`.
void ElapsedMinutes(float start, float& elapsed);
// The seed for given seconds since midnight (the rule, apart from the clock).
int SeedForTimeOfDay(double seconds);
