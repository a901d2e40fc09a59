#pragma once
// Text labels in the 3-D scene, drawn as line strokes of the simplex Roman Hershey font.
//
// The font is a .jhf file (Debian's hershey-fonts-data): one record per glyph for the
// characters 32..126 in order, each a number (5 columns), a count of coordinate pairs (3
// columns) and the pairs as letters, "R" being 0. The first pair is the glyph's left and
// right edge, " R" lifts the pen, and y runs downwards. Font units here run upwards from the
// baseline, the foot of "A", and a capital is as tall as "A".
#include "viewer/render/Primitives.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr int kPenUp = -64;  // an x of kPenUp lifts the pen before the next point

struct HersheyGlyph {
    bool defined = false;
    int left = 0, right = 0;
    std::vector<std::array<int, 2>> points;  // (x, y) in font units; the first is where the pen starts
};

struct HersheyFont {
    std::array<HersheyGlyph, 95> glyphs;  // characters 32..126
    int cap = 0;                          // the height of "A"
    int blankAdvance = 0;                 // right - left of the blank

    // The glyph of a character, or nothing when the font lacks it.
    const HersheyGlyph* Glyph(int character) const;
};

// The simplex Roman font installed by hershey-fonts-data.
inline constexpr const char* kDefaultLabelFont = "/usr/share/hershey-fonts/rowmans.jhf";

// PGPLOT_FONT when it names a .jhf file, otherwise the installed font.
std::string LabelFontPath();

// Reads a .jhf font. On failure gives nothing and says why in `problem`.
std::optional<HersheyFont> ReadHersheyFont(const std::string& path, std::string& problem);

// The font of the labels, read at the first call. A font that cannot be read gives one
// message line naming the file, and nothing afterwards.
const HersheyFont* LabelFont();

// Symbols of a label's text: character codes, and -1 (\u, up a level), -2 (\d, down a level)
// and -3 (\b, back over the last character); "\\" is a backslash.
std::vector<int> DecodeLabelText(std::string_view text);

// The label's length in font units: its advances scaled by 0.75 per level above or below
// the main one, less those passed back over.
float LabelWidth(const HersheyFont& font, const std::vector<int>& symbols);

// Writes text in the plane of orientation (the baseline direction, then the up direction,
// perpendicular) with a capital `height` tall, `justification` (0..1) of its width before
// `position`. Its strokes are lines of the scene: in perspective and hidden by nearer things.
void DrawLabel(const Point3& eye, std::string_view text, int colour, const Point3& position, float justification,
               const std::array<float, 6>& orientation, float height);
