#include "platform/DeviceName.h"

#include <array>
#include <utility>

namespace {
bool SameLetters(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
        if (upper(a[i]) != upper(b[i])) return false;
    }
    return true;
}

constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kDeviceTypes{{
    {"W9", "xw"},
    {"GIF", "png"},
    {"CPS", "ps"},
    {"VCPS", "vps"},
}};
}  // namespace

std::string MapDeviceName(std::string_view device)
{
    const auto first = device.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    device = device.substr(first, device.find_last_not_of(' ') - first + 1);
    const auto slash = device.find_last_of('/');
    if (slash == std::string_view::npos) return std::string(device);
    const std::string_view type = device.substr(slash + 1);
    for (const auto& [given, library] : kDeviceTypes)
        if (SameLetters(type, given)) return std::string(device.substr(0, slash + 1)) + std::string(library);
    return std::string(device);
}
