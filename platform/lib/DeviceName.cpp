/*
 * Rewrites the type after a device name's last slash to the word the graphics library uses,
 * matching without regard to case, so "plot/gif" becomes "plot/png". MapDeviceName trims the name
 * first; with no slash or an unlisted type the trimmed name comes back otherwise unchanged.
 */
#include "platform/DeviceName.h"

#include <array>
#include <utility>

namespace {
constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kDeviceTypes{{
    {"W9", "xw"},
    {"GIF", "png"},
    {"CPS", "ps"},
    {"VCPS", "vps"},
}};
}  // namespace

std::string MapDeviceName(std::string_view device)
{
    device = DeviceTrim(device);
    if (device.empty()) return {};
    const auto slash = device.find_last_of('/');
    if (slash == std::string_view::npos) return std::string(device);
    const std::string_view type = device.substr(slash + 1);
    for (const auto& [given, library] : kDeviceTypes)
        if (DeviceUpper(type) == given) return std::string(device.substr(0, slash + 1)) + std::string(library);
    return std::string(device);
}

std::string DeviceUpper(std::string_view text)
{
    // Only a to z change, whatever the locale; other bytes pass through.
    std::string result(text);
    for (char& c : result)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return result;
}

std::string_view DeviceTrim(std::string_view text)
{
    const auto first = text.find_first_not_of(' ');
    // A text of blanks alone gives an empty view.
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}
