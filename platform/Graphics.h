#pragma once
// The graphics device: the PGPLOT calls the suite makes, behind one narrow interface that is
// current for the whole process. GizaGraphics draws through the system's PGPLOT library
// (giza) and is the only code that calls it; RecordingGraphics stands in for it in tests.
//
// The interface speaks PGPLOT's language (device identifiers from 1, world coordinates,
// viewport fractions, colour indices) and behaves as PGPLOT does for the suite's programs:
// device names are the suite's ("/W9", "/GIF", "/CPS") and "?" or a blank name asks the user.
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The text window as the device needs it: the device question, the list shown for "?", and
// the text output that must be on the screen before the cursor is read.
class GraphicsConsole {
public:
    virtual ~GraphicsConsole() = default;
    virtual void Flush() = 0;
    virtual void WriteLine(std::string_view line) = 0;
    // Writes the question without a line end and reads one line; false at the end of input.
    virtual bool Ask(std::string_view question, std::string& answer) = 0;
};

// The console in use: standard input and output until another is set (the plot programs set
// one on the keyboard and screen units).
GraphicsConsole& CurrentGraphicsConsole();
std::unique_ptr<GraphicsConsole> SetGraphicsConsole(std::unique_ptr<GraphicsConsole> console);

inline constexpr std::string_view kDeviceQuestion = "Graphics device/type (? to see list, default /xw): ";

// Asks for a device on the console until it gets a name: "?" lists the devices, a blank
// answer takes /xw. False at the end of input.
bool AskDeviceName(GraphicsConsole& console, std::string& name);

// The device type word of a name as the program gave it, in upper case ("plot.ps/CPS" gives
// "CPS"); empty when the name has no "/".
std::string DeviceTypeWord(std::string_view device);
// True when the name (in the suite's or the library's words) is the screen device.
bool IsScreenDeviceName(std::string_view device);
// The file that a hardcopy device name writes: the part before the type as given ("giza" when
// there is none) with the device's extension appended unless it already ends with it, letter
// case aside: "SPHERE.PNG/PNG" writes SPHERE.PNG, "plot/CPS" plot.ps, "one.cfg/png"
// one.cfg.png, "pic.gif/GIF" pic.gif.png (GIF is written as PNG). So a picture never takes the
// name of a file of another kind; nor does it replace a file the run has read (PictureFile).
// A picture of several pages on a device that writes one file per page has the page files of
// PictureFile::PageFileName. Empty for the screen and /null.
std::string DeviceFileName(std::string_view device);
// The extension (".png", ".ps") of the files a hardcopy device writes, the one DeviceFileName
// ensures; empty for the screen and /null.
std::string DeviceFileExtension(std::string_view device);
// Texts go to the library as ASCII, every character drawn: a text of valid UTF-8 sequences is
// read as UTF-8, any other as Windows Latin-1 (byte 197 the Angstrom). A character outside ASCII
// becomes the library's own escape for it (Greek letters, the degree sign, raised digits), its
// letter without the accent (the Angstrom and the escape "\A" an "A"), or else "?"; control
// characters become blanks. The characters giza would read as markup ("_", "^", "{", "}") are
// escaped so that they are drawn; backslash escapes keep their meaning.
std::string DeviceText(std::string_view text);

struct WindowLimits {
    float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
};

struct ColourRepresentation {
    float red = 0, green = 0, blue = 0;
};

struct CursorRead {
    bool ok = false;  // false when the device has no cursor or the read failed
    float x = 0, y = 0;
    char key = ' ';
};

class Graphics {
public:
    virtual ~Graphics() = default;

    // PGOPEN: the new device's identifier (it becomes the selected one), 0 or less on failure.
    virtual int Open(std::string_view device) = 0;
    // PGCLOS, the selected device. A hardcopy picture is complete when this returns true; false
    // when it could not be written, after a line on the console naming the file and the reason
    // (the picture is then gone, and any file it was to replace is as it was).
    virtual bool Close() = 0;
    // PGCLOS, the selected device, giving its picture up: a hardcopy leaves no file, and any file
    // it was to replace is as it was. For a picture that could not be drawn whole.
    virtual void Abandon() = 0;
    virtual void Select(int identifier) = 0;  // PGSLCT
    virtual bool End() = 0;                // PGEND, every device; false as Close

    virtual void AskBeforePage(bool ask) = 0;  // PGASK
    virtual void Page() = 0;               // PGPAGE
    virtual void SetPaper(float width, float aspect) = 0;  // PGPAP, width in inches
    virtual void BeginBuffer() = 0;        // PGBBUF
    virtual void EndBuffer() = 0;          // PGEBUF

    virtual void SetViewport(float x1, float x2, float y1, float y2) = 0;  // PGSVP
    // PGSWIN. A window of no width or height is refused (false) and the last one stays.
    virtual bool SetWindow(float x1, float x2, float y1, float y2) = 0;
    virtual WindowLimits QueryWindow() = 0;                  // PGQWIN
    virtual WindowLimits QueryViewport(int units) = 0;       // PGQVP
    virtual WindowLimits QueryViewSurface(int units) = 0;    // PGQVSZ

    virtual void Box(std::string_view xOptions, float xTick, int xSubdivisions, std::string_view yOptions,
                     float yTick, int ySubdivisions) = 0;  // PGBOX
    virtual void Label(std::string_view x, std::string_view y, std::string_view top) = 0;  // PGLAB
    virtual void Line(std::span<const float> x, std::span<const float> y) = 0;            // PGLINE
    // PGFUNX over the current window: the function at n + 1 points from xMin to xMax.
    virtual void FunctionOfX(const std::function<float(float)>& f, int n, float xMin, float xMax) = 0;
    virtual void MarginText(std::string_view side, float displacement, float coordinate, float justification,
                            std::string_view text) = 0;  // PGMTXT
    virtual void Text(float x, float y, float angle, float justification, std::string_view text) = 0;  // PGPTXT
    // PGQTXT: the box (world coordinates) that Text with the same arguments would cover.
    virtual WindowLimits TextBox(float x, float y, float angle, float justification, std::string_view text) = 0;
    virtual void Rectangle(float x1, float x2, float y1, float y2) = 0;  // PGRECT
    // PGPIXL: columns x rows cells of colour indices, first column fastest, from the bottom
    // row; together they cover x1..x2, y1..y2 in world coordinates.
    virtual void PixelArray(std::span<const int> cells, int columns, int rows, float x1, float x2, float y1,
                            float y2) = 0;

    virtual void SetLineStyle(int style) = 0;    // PGSLS
    virtual void SetLineWidth(int width) = 0;    // PGSLW
    virtual void SetColourIndex(int index) = 0;  // PGSCI
    virtual ColourRepresentation QueryColour(int index) = 0;                  // PGQCR
    virtual void SetColour(int index, ColourRepresentation colour) = 0;      // PGSCR
    virtual void QueryColourRange(int& first, int& last) = 0;               // PGQCOL

    // PGQINF: "VERSION", "STATE", "USER", "NOW", "DEVICE", "FILE", "TYPE", "DEV/TYPE",
    // "HARDCOPY", "TERMINAL", "CURSOR" (any letter case).
    virtual std::string QueryInfo(std::string_view item) = 0;
    // PGCURS, starting at (x, y).
    virtual CursorRead Cursor(float x, float y) = 0;
};

// The device in use; GizaGraphics until another is set.
Graphics& CurrentGraphics();
std::unique_ptr<Graphics> SetGraphics(std::unique_ptr<Graphics> graphics);

// The system's PGPLOT library, with what it does differently made good here.
std::unique_ptr<Graphics> MakeGizaGraphics();

// For tests: every call becomes one line of the log ("Open /xw", "Line 3 0 1 ... | 0 1 ..."),
// and opens, queries and cursor reads take their answers from the script. Without a scripted
// answer an open gives the next identifier, HARDCOPY is NO for the screen and YES otherwise,
// TYPE and FILE come from the name, and colours are PGPLOT's (index 0 black, 1 white).
// Device units (PGQVP and PGQVSZ units 3) are the inches times deviceUnitsPerInch; a /null
// device reports infinite device units, as giza's does.
class RecordingGraphics : public Graphics {
public:
    struct Script {
        std::deque<int> opens;                                  // identifiers to give, in order
        std::map<std::string, std::deque<std::string>> info;    // answers per item, in order
        std::deque<CursorRead> cursor;                          // cursor reads, in order
        std::map<int, ColourRepresentation> colours;            // starting representations
        WindowLimits viewSurfaceInches{0, 8.5f, 0, 6.375f};
        float deviceUnitsPerInch = 800.0f / 8.5f;  // giza's 800 x 600 pixels
        int colourFirst = 0, colourLast = 255;    // PGQCOL
        // Devices whose pictures cannot be written (by identifier): closing them, or the end,
        // fails after the given line on the console.
        std::map<int, std::string> unwritable;
    };
    // A pixel array as it reached the device, with the colours of its indices at the time.
    struct PixelCall {
        int columns = 0, rows = 0;
        float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        std::vector<int> cells;
        std::map<int, ColourRepresentation> colours;
    };

    RecordingGraphics() = default;
    explicit RecordingGraphics(Script script) : script_(std::move(script)) {}

    std::vector<std::string> log;
    std::vector<PixelCall> pixelCalls;
    Script& script() { return script_; }

    int Open(std::string_view device) override;
    bool Close() override;
    void Abandon() override;
    void Select(int identifier) override;
    bool End() override;
    void AskBeforePage(bool ask) override;
    void Page() override;
    void SetPaper(float width, float aspect) override;
    void BeginBuffer() override;
    void EndBuffer() override;
    void SetViewport(float x1, float x2, float y1, float y2) override;
    bool SetWindow(float x1, float x2, float y1, float y2) override;
    WindowLimits QueryWindow() override;
    WindowLimits QueryViewport(int units) override;
    WindowLimits QueryViewSurface(int units) override;
    void Box(std::string_view xOptions, float xTick, int xSubdivisions, std::string_view yOptions, float yTick,
             int ySubdivisions) override;
    void Label(std::string_view x, std::string_view y, std::string_view top) override;
    void Line(std::span<const float> x, std::span<const float> y) override;
    void FunctionOfX(const std::function<float(float)>& f, int n, float xMin, float xMax) override;
    void MarginText(std::string_view side, float displacement, float coordinate, float justification,
                    std::string_view text) override;
    void Text(float x, float y, float angle, float justification, std::string_view text) override;
    // Without a device, a character is 1/80 of the window wide and the text 1/40 of it high.
    WindowLimits TextBox(float x, float y, float angle, float justification, std::string_view text) override;
    void Rectangle(float x1, float x2, float y1, float y2) override;
    void PixelArray(std::span<const int> cells, int columns, int rows, float x1, float x2, float y1,
                    float y2) override;
    void SetLineStyle(int style) override;
    void SetLineWidth(int width) override;
    void SetColourIndex(int index) override;
    ColourRepresentation QueryColour(int index) override;
    void SetColour(int index, ColourRepresentation colour) override;
    void QueryColourRange(int& first, int& last) override;
    std::string QueryInfo(std::string_view item) override;
    CursorRead Cursor(float x, float y) override;

private:
    struct Device {
        std::string name;
        std::map<int, ColourRepresentation> colours;
        WindowLimits window{0, 1, 0, 1};
        WindowLimits viewport{0, 1, 0, 1};
    };
    Device* Selected();
    void Write(std::string line) { log.push_back(std::move(line)); }

    Script script_;
    std::map<int, Device> devices_;
    int selected_ = 0;
    int nextIdentifier_ = 1;
};
