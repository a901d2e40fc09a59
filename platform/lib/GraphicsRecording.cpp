/*
 * Draws nothing: it turns the calls that draw or set something into text lines passed to Write,
 * and keeps a name, viewport, window and colours for each open device so that later queries can be
 * answered. The script supplies identifiers, answers, cursor reads and write failures, and its
 * queues are used up from the front. Opening or selecting a device directs later calls to it, and
 * closing leaves none selected. Calls made without a device are still written, but their settings
 * are kept nowhere and most queries give defaults.
 */
#include "platform/Graphics.h"

#include "platform/DeviceName.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace {
// Six significant digits hide the noise of a float widened to double: 0.1f gives "0.1", and
// 1234567 gives "1.23457e+06".
std::string Number(double value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.6g", value);
    return buffer;
}

// Each value brings its own leading space, so the result is appended straight to a word: {1, 0.5}
// gives " 1 0.5".
std::string Numbers(std::initializer_list<double> values)
{
    std::string text;
    for (double v : values) text += " " + Number(v);
    return text;
}

}  // namespace

// Null when no open device is selected. The pointer leads into devices_, so it must not be used
// after that device is erased.
RecordingGraphics::Device* RecordingGraphics::Selected()
{
    const auto found = devices_.find(selected_);
    return found == devices_.end() ? nullptr : &found->second;
}

int RecordingGraphics::Open(std::string_view device)
{
    Write("Open " + std::string(device));
    int identifier = nextIdentifier_;
    // A scripted identifier goes before the counter. One of 0 or less plays a refused opening: the
    // line is already written, but the devices and the selection stay as they were.
    if (!script_.opens.empty()) {
        identifier = script_.opens.front();
        script_.opens.pop_front();
    }
    if (identifier <= 0) return identifier;
    // Keeps the counter beyond scripted identifiers, so a later unscripted opening cannot take
    // over an open device: at 1, a scripted 7 moves it to 8.
    nextIdentifier_ = std::max(nextIdentifier_, identifier + 1);
    Device& opened = devices_[identifier];
    // A script may repeat an identifier still in use; the fresh Device drops the earlier window,
    // viewport and colours.
    opened = Device{};
    opened.name = std::string(device);
    opened.colours = {{0, {0, 0, 0}}, {1, {1, 1, 1}}};
    for (const auto& [index, colour] : script_.colours) opened.colours[index] = colour;
    selected_ = identifier;
    return identifier;
}

bool RecordingGraphics::Close()
{
    Write("Close");
    // Taken before the device is erased and the selection reset, because the failure is looked up
    // by identifier. A false result still leaves the device closed.
    const int closed = devices_.count(selected_) ? selected_ : 0;
    devices_.erase(selected_);
    selected_ = 0;
    const auto failure = script_.unwritable.find(closed);
    if (failure == script_.unwritable.end()) return true;
    CurrentGraphicsConsole().WriteLine(failure->second);
    return false;
}

// Unlike Close, this never looks for a scripted write failure, as the picture is given up.
void RecordingGraphics::Abandon()
{
    Write("Abandon");
    devices_.erase(selected_);
    selected_ = 0;
}

void RecordingGraphics::Select(int identifier)
{
    Write("Select " + std::to_string(identifier));
    if (devices_.count(identifier)) selected_ = identifier;
}

bool RecordingGraphics::End()
{
    Write("End");
    bool written = true;
    // Goes on after a failure, so that each device that cannot be written gets its message.
    for (const auto& [identifier, device] : devices_) {
        const auto failure = script_.unwritable.find(identifier);
        if (failure == script_.unwritable.end()) continue;
        CurrentGraphicsConsole().WriteLine(failure->second);
        written = false;
    }
    devices_.clear();
    selected_ = 0;
    return written;
}

void RecordingGraphics::AskBeforePage(bool ask) { Write(ask ? "Ask T" : "Ask F"); }
void RecordingGraphics::Page() { Write("Page"); }
void RecordingGraphics::SetPaper(float width, float aspect) { Write("Paper" + Numbers({width, aspect})); }
void RecordingGraphics::BeginBuffer() { Write("BeginBuffer"); }
void RecordingGraphics::EndBuffer() { Write("EndBuffer"); }

void RecordingGraphics::SetViewport(float x1, float x2, float y1, float y2)
{
    Write("Viewport" + Numbers({x1, x2, y1, y2}));
    if (Device* d = Selected()) d->viewport = {x1, x2, y1, y2};
}

bool RecordingGraphics::SetWindow(float x1, float x2, float y1, float y2)
{
    Write("Window" + Numbers({x1, x2, y1, y2}));
    // An empty range is refused after the call is written, and the device keeps its former window.
    if (x1 == x2 || y1 == y2) return false;
    if (Device* d = Selected()) d->window = {x1, x2, y1, y2};
    return true;
}

WindowLimits RecordingGraphics::QueryWindow()
{
    const Device* d = Selected();
    return d ? d->window : WindowLimits{};
}

// The viewport is kept as fractions of the view surface and scaled for other units: 0.1 to 0.9 on
// a surface of 0 to 10 inches gives 1 to 9.
WindowLimits RecordingGraphics::QueryViewport(int units)
{
    const Device* d = Selected();
    if (!d) return {};
    if (units == 0) return d->viewport;
    const WindowLimits s = QueryViewSurface(units);
    // Scaling infinite limits would subtract infinity from infinity and give NaN, so they are
    // returned as they are.
    if (!std::isfinite(s.x2)) return s;
    return {s.x1 + d->viewport.x1 * (s.x2 - s.x1), s.x1 + d->viewport.x2 * (s.x2 - s.x1),
            s.y1 + d->viewport.y1 * (s.y2 - s.y1), s.y1 + d->viewport.y2 * (s.y2 - s.y1)};
}

WindowLimits RecordingGraphics::QueryViewSurface(int units)
{
    const WindowLimits& inches = script_.viewSurfaceInches;
    if (units == 0) return {0, 1, 0, 1};
    if (units == 3) {
        const Device* d = Selected();
        if (d && DeviceTypeWord(d->name) == "NULL") {
            const float infinite = std::numeric_limits<float>::infinity();
            return {infinite, infinite, infinite, infinite};
        }
    }
    // Unit 2 is millimetres and unit 3 device units; other values fall back to inches. A 10 inch
    // side is 254 in unit 2.
    const float scale = units == 2 ? 25.4f : units == 3 ? script_.deviceUnitsPerInch : 1.0f;
    return {inches.x1 * scale, inches.x2 * scale, inches.y1 * scale, inches.y2 * scale};
}

void RecordingGraphics::Box(std::string_view xOptions, float xTick, int xSubdivisions, std::string_view yOptions,
                            float yTick, int ySubdivisions)
{
    Write("Box " + std::string(xOptions) + Numbers({xTick, double(xSubdivisions)}) + " " + std::string(yOptions) +
          Numbers({yTick, double(ySubdivisions)}));
}

void RecordingGraphics::Label(std::string_view x, std::string_view y, std::string_view top)
{
    Write("Label [" + std::string(x) + "] [" + std::string(y) + "] [" + std::string(top) + "]");
}

void RecordingGraphics::Line(std::span<const float> x, std::span<const float> y)
{
    std::string line = "Line " + std::to_string(std::min(x.size(), y.size()));
    for (float v : x) line += " " + Number(v);
    line += " |";
    for (float v : y) line += " " + Number(v);
    Write(line);
}

// The function is never called, so its values and side effects do not appear here.
void RecordingGraphics::FunctionOfX(const std::function<float(float)>&, int n, float xMin, float xMax)
{
    Write("Function " + std::to_string(n) + Numbers({xMin, xMax}));
}

void RecordingGraphics::MarginText(std::string_view side, float displacement, float coordinate,
                                   float justification, std::string_view text)
{
    Write("MarginText " + std::string(side) + Numbers({displacement, coordinate, justification}) + " [" +
          std::string(text) + "]");
}

void RecordingGraphics::Text(float x, float y, float angle, float justification, std::string_view text)
{
    Write("Text" + Numbers({x, y, angle, justification}) + " [" + std::string(text) + "]");
}

WindowLimits RecordingGraphics::TextBox(float x, float y, float angle, float justification, std::string_view text)
{
    const WindowLimits w = QueryWindow();
    const float width = static_cast<float>(text.size()) * (w.x2 - w.x1) / 80.0f, height = (w.y2 - w.y1) / 40.0f;
    (void)angle;
    const float left = x - justification * width;
    return {left, left + width, y, y + height};
}

void RecordingGraphics::Rectangle(float x1, float x2, float y1, float y2) { Write("Rectangle" + Numbers({x1, x2, y1, y2})); }
void RecordingGraphics::PixelArray(std::span<const int> cells, int columns, int rows, float x1, float x2, float y1,
                                   float y2)
{
    Write("PixelArray " + std::to_string(columns) + " " + std::to_string(rows) + Numbers({x1, x2, y1, y2}));
    PixelCall call{columns, rows, x1, x2, y1, y2, std::vector<int>(cells.begin(), cells.end()), {}};
    // Colours are copied as they stand now, once per index, so a later SetColour does not alter
    // this record. Without a device the map stays empty.
    if (Selected())
        for (int index : call.cells)
            if (!call.colours.count(index)) call.colours[index] = QueryColour(index);
    pixelCalls.push_back(std::move(call));
}

void RecordingGraphics::SetLineStyle(int style) { Write("LineStyle " + std::to_string(style)); }
void RecordingGraphics::SetLineWidth(int width) { Write("LineWidth " + std::to_string(width)); }
void RecordingGraphics::SetColourIndex(int index) { Write("ColourIndex " + std::to_string(index)); }

ColourRepresentation RecordingGraphics::QueryColour(int index)
{
    const Device* d = Selected();
    if (!d) return {};
    const auto found = d->colours.find(index);
    return found == d->colours.end() ? ColourRepresentation{} : found->second;
}

void RecordingGraphics::SetColour(int index, ColourRepresentation colour)
{
    Write("Colour " + std::to_string(index) + Numbers({colour.red, colour.green, colour.blue}));
    if (Device* d = Selected()) d->colours[index] = colour;
}

void RecordingGraphics::QueryColourRange(int& first, int& last)
{
    first = script_.colourFirst;
    last = script_.colourLast;
}

std::string RecordingGraphics::QueryInfo(std::string_view item)
{
    const std::string key = DeviceUpper(item);
    // Scripted answers come first, even with no device open; when they run out, the selected
    // device answers.
    auto& answers = script_.info[key];
    if (!answers.empty()) {
        std::string answer = answers.front();
        answers.pop_front();
        return answer;
    }
    const Device* d = Selected();
    if (key == "STATE") return d ? "OPEN" : "CLOSED";
    if (!d) return {};
    if (key == "HARDCOPY") return IsScreenDeviceName(d->name) ? "NO" : "YES";
    if (key == "TYPE") return DeviceTypeWord(d->name);
    if (key == "FILE") return DeviceFileName(d->name);
    if (key == "DEV/TYPE") return d->name;
    return {};
}

CursorRead RecordingGraphics::Cursor(float x, float y)
{
    Write("Cursor" + Numbers({x, y}));
    // With no scripted read left, the cursor fails at the position asked for; a scripted one
    // brings its own position.
    if (script_.cursor.empty()) return CursorRead{false, x, y, ' '};
    CursorRead read = script_.cursor.front();
    script_.cursor.pop_front();
    return read;
}
