#pragma once
// Graphics device names as the suite's users and settings give them, in the form the PGPLOT
// library of this system understands. Every program that opens a device maps its name here.
#include <string>
#include <string_view>

// "/W9" (the window) becomes "/xw", "/GIF" "/png", "/CPS" "/ps" and "/VCPS" "/vps", in any
// letter case and after a file name ("plot.gif/GIF" becomes "plot.gif/png"). Other names
// come back unchanged apart from surrounding blanks.
std::string MapDeviceName(std::string_view device);

// The device that a program started outside the launcher draws on.
inline constexpr std::string_view kDefaultWindowDevice = "/W9";

// The words of device names: ASCII letters in upper case, and a name without the blanks
// around it.
std::string DeviceUpper(std::string_view text);
std::string_view DeviceTrim(std::string_view text);
