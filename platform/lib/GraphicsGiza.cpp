// The system's PGPLOT library is giza. Where giza differs from what the programs rely on,
// the difference is made good here; each rule below was seen in a small probe program.
#include "platform/DeviceName.h"
#include "platform/Graphics.h"
#include "platform/PictureFile.h"

#include <cpgplot.h>
extern "C" {
#include <giza.h>
}

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <pwd.h>
#include <unistd.h>

namespace {
std::string Trimmed(std::string_view text) { return std::string(DeviceTrim(text)); }

class GizaGraphics : public Graphics {
public:
    int Open(std::string_view device) override
    {
        std::string name = Trimmed(device);
        // giza's own question reads C stdin, past the keyboard unit, and asks for ever at
        // the end of input.
        const bool asked = name.empty() || name == "?";
        if (asked && !AskDeviceName(CurrentGraphicsConsole(), name)) return 0;
        PictureFile picture;
        int identifier = OpenDrawing(name, picture);
        // A name typed at the question is asked for again until one opens, as PGPLOT does.
        while (asked && identifier <= 0) {
            CurrentGraphicsConsole().WriteLine(" Cannot open the device " + name);
            if (!AskDeviceName(CurrentGraphicsConsole(), name)) return 0;
            identifier = OpenDrawing(name, picture);
        }
        if (identifier > 0) {
            Settle();
            names_[identifier] = name;
            if (!picture.DrawingName().empty()) blank_.insert(identifier);
            pictures_[identifier] = std::move(picture);
            selected_ = identifier;
        }
        return identifier;
    }

    bool Close() override { return CloseSelected(true); }
    void Abandon() override { CloseSelected(false); }

    void Select(int identifier) override
    {
        if (!names_.count(identifier)) return;
        cpgslct(LibraryId(identifier));
        selected_ = identifier;
    }

    bool End() override
    {
        // giza's window waits for RETURN on stdin at the end unless its page prompt is off.
        for (const auto& [identifier, name] : names_) {
            cpgslct(LibraryId(identifier));
            cpgask(0);
        }
        if (!names_.empty()) cpgend();
        bool written = true;
        for (const auto& [identifier, name] : names_) written = Finish(identifier, true) && written;
        names_.clear();
        library_.clear();
        blank_.clear();
        selected_ = 0;
        return written;
    }

    void AskBeforePage(bool ask) override { cpgask(ask ? 1 : 0); }
    void Page() override
    {
        Touch();
        cpgpage();
    }

    void SetPaper(float width, float aspect) override
    {
        // giza's PGPAP on a PostScript, PDF or SVG file ends the page it opened with (a blank
        // first page) and keeps the first size for the file: a picture with nothing on it yet is
        // opened again at the size asked for.
        if (width > 0 && aspect > 0 && blank_.count(selected_) && ReopenSized(width, width * aspect)) return;
        cpgpap(width, aspect);
        Settle();
    }
    void BeginBuffer() override
    {
        Touch();
        cpgbbuf();
    }
    void EndBuffer() override { cpgebuf(); }

    void SetViewport(float x1, float x2, float y1, float y2) override
    {
        Touch();
        cpgsvp(x1, x2, y1, y2);
    }

    bool SetWindow(float x1, float x2, float y1, float y2) override
    {
        // giza quietly draws in 0..1 instead.
        if (x1 == x2 || y1 == y2) return false;
        Touch();
        cpgswin(x1, x2, y1, y2);
        return true;
    }

    WindowLimits QueryWindow() override
    {
        WindowLimits w;
        cpgqwin(&w.x1, &w.x2, &w.y1, &w.y2);
        return w;
    }
    WindowLimits QueryViewport(int units) override
    {
        WindowLimits w;
        cpgqvp(0, &w.x1, &w.x2, &w.y1, &w.y2);
        if (units == 0) return w;
        // giza measures y from the top of the view surface in every unit but fractions;
        // PGPLOT measures it from the bottom, as the view surface itself does.
        const WindowLimits s = QueryViewSurface(units);
        return {s.x1 + w.x1 * (s.x2 - s.x1), s.x1 + w.x2 * (s.x2 - s.x1), s.y1 + w.y1 * (s.y2 - s.y1),
                s.y1 + w.y2 * (s.y2 - s.y1)};
    }
    WindowLimits QueryViewSurface(int units) override
    {
        WindowLimits w;
        cpgqvsz(units, &w.x1, &w.x2, &w.y1, &w.y2);
        return w;
    }

    void Box(std::string_view xOptions, float xTick, int xSubdivisions, std::string_view yOptions, float yTick,
             int ySubdivisions) override
    {
        Touch();
        cpgbox(std::string(xOptions).c_str(), xTick, xSubdivisions, std::string(yOptions).c_str(), yTick,
               ySubdivisions);
    }

    // One byte outside ASCII blanks everything giza draws after it on the page.
    void Label(std::string_view x, std::string_view y, std::string_view top) override
    {
        Touch();
        cpglab(DeviceText(x).c_str(), DeviceText(y).c_str(), DeviceText(top).c_str());
    }

    void Line(std::span<const float> x, std::span<const float> y) override
    {
        Touch();
        const auto n = static_cast<int>(std::min(x.size(), y.size()));
        if (n >= 2) cpgline(n, x.data(), y.data());
    }

    void FunctionOfX(const std::function<float(float)>& f, int n, float xMin, float xMax) override
    {
        Touch();
        if (n < 1) return;
        std::vector<float> x(static_cast<std::size_t>(n) + 1), y(x.size());
        for (int i = 0; i <= n; ++i) {
            x[i] = xMin + (xMax - xMin) * static_cast<float>(i) / static_cast<float>(n);
            y[i] = f(x[i]);
        }
        cpgline(n + 1, x.data(), y.data());
    }

    void MarginText(std::string_view side, float displacement, float coordinate, float justification,
                    std::string_view text) override
    {
        Touch();
        cpgmtxt(std::string(side).c_str(), displacement, coordinate, justification, DeviceText(text).c_str());
    }

    void Text(float x, float y, float angle, float justification, std::string_view text) override
    {
        Touch();
        cpgptxt(x, y, angle, justification, DeviceText(text).c_str());
    }

    WindowLimits TextBox(float x, float y, float angle, float justification, std::string_view text) override
    {
        float xBox[4] = {}, yBox[4] = {};
        cpgqtxt(x, y, angle, justification, DeviceText(text).c_str(), xBox, yBox);
        return {*std::min_element(xBox, xBox + 4), *std::max_element(xBox, xBox + 4),
                *std::min_element(yBox, yBox + 4), *std::max_element(yBox, yBox + 4)};
    }

    void Rectangle(float x1, float x2, float y1, float y2) override
    {
        Touch();
        cpgrect(x1, x2, y1, y2);
    }

    void PixelArray(std::span<const int> cells, int columns, int rows, float x1, float x2, float y1,
                    float y2) override
    {
        Touch();
        if (columns < 1 || rows < 1 || cells.size() < static_cast<std::size_t>(columns) * rows) return;
        cpgpixl(cells.data(), columns, rows, 1, columns, 1, rows, x1, x2, y1, y2);
    }

    void SetLineStyle(int style) override
    {
        Touch();
        cpgsls(style);
    }
    void SetLineWidth(int width) override
    {
        Touch();
        cpgslw(width);
    }
    void SetColourIndex(int index) override
    {
        Touch();
        cpgsci(index);
    }

    ColourRepresentation QueryColour(int index) override
    {
        ColourRepresentation c;
        cpgqcr(index, &c.red, &c.green, &c.blue);
        return c;
    }
    void SetColour(int index, ColourRepresentation c) override
    {
        Touch();
        cpgscr(index, c.red, c.green, c.blue);
    }

    void QueryColourRange(int& first, int& last) override
    {
        cpgqcol(&first, &last);
        // giza answers 271; PGPLOT's programs expect at most 255.
        last = std::min(last, 255);
    }

    std::string QueryInfo(std::string_view item) override
    {
        const std::string key = DeviceUpper(Trimmed(item));
        const auto device = names_.find(selected_);
        const std::string name = device == names_.end() ? std::string() : device->second;
        // giza's USER crashes without a login terminal.
        if (key == "USER") return UserName();
        if (device != names_.end()) {
            // giza says "giza" for every file and its own words for the type; the programs
            // build device names again from these answers.
            if (key == "TYPE") return DeviceTypeWord(name);
            if (key == "FILE") return FileAnswer(name);
            if (key == "DEV/TYPE") return name;
            if (key == "HARDCOPY") return IsScreenDeviceName(name) ? "NO" : "YES";
        } else if (key == "STATE") {
            return "CLOSED";
        } else if (key != "VERSION" && key != "NOW") {
            return {};
        }
        char value[256] = {};
        int length = static_cast<int>(sizeof value) - 1;
        cpgqinf(key.c_str(), value, &length);
        length = std::clamp(length, 0, static_cast<int>(sizeof value) - 1);
        return Trimmed(std::string_view(value, static_cast<std::size_t>(length)));
    }

    CursorRead Cursor(float x, float y) override
    {
        // The question the user answers at the cursor must be on the screen first.
        CurrentGraphicsConsole().Flush();
        CursorRead read;
        read.x = x;
        read.y = y;
        char key = ' ';
        // giza's cpgcurs gives 0 for a read and 1 when the device has no cursor (PGPLOT's the other way round).
        read.ok = cpgcurs(&read.x, &read.y, &key) == 0;
        read.key = key;
        return read;
    }

private:
    int LibraryId(int identifier) const
    {
        const auto found = library_.find(identifier);
        return found == library_.end() ? identifier : found->second;
    }

    // The selected picture has something on it, or a setting that a new opening would lose.
    void Touch() { blank_.erase(selected_); }

    // A device giza has just opened or sized draws its first text nowhere, a stray frame with
    // its first line, and measures texts too short, until its viewport and character height are
    // set: they are set to what they are, which leaves the page untouched.
    static void Settle()
    {
        float x1 = 0, x2 = 1, y1 = 0, y2 = 1, height = 1;
        cpgqvp(0, &x1, &x2, &y1, &y2);
        cpgsvp(x1, x2, y1, y2);
        cpgqch(&height);
        cpgsch(height);
    }

    // Opens the selected picture's file again at width x height inches; the identifier the
    // programs hold stays. False (nothing changed) when it is not such a picture.
    bool ReopenSized(float width, float height)
    {
        const auto picture = pictures_.find(selected_);
        if (picture == pictures_.end()) return false;
        const std::string name = LibraryName(names_[selected_], picture->second);
        cpgclos();
        int identifier = giza_open_device_size_float(name.c_str(), "giza", width, height, GIZA_UNITS_INCHES);
        if (identifier <= 0) {
            // The size is then the one the library gives a new file.
            identifier = cpgopen(name.c_str());
            if (identifier <= 0) return false;
            cpgpap(width, height / width);
        }
        cpgslct(identifier);
        Settle();
        library_[selected_] = identifier;
        return true;
    }

    // giza reports no failed write of a picture file, so it draws a hardcopy into a private
    // file that is put in place at the close with checked writes.
    int OpenDrawing(const std::string& name, PictureFile& picture)
    {
        const std::string file = DeviceFileName(name);
        if (file.empty()) return cpgopen(MapDeviceName(name).c_str());
        if (!picture.Begin(file, DeviceFileExtension(name))) {
            CurrentGraphicsConsole().WriteLine(" " + picture.Error());
            return 0;
        }
        const int identifier = cpgopen(LibraryName(name, picture).c_str());
        if (identifier <= 0) {
            picture.Discard();
        } else if (DeviceTypeWord(name) == "GIF" && !gifSaid_) {
            CurrentGraphicsConsole().WriteLine(" GIF pictures are written as PNG");
            gifSaid_ = true;
        }
        return identifier;
    }

    // PGCLOS on the selected device; its picture put in place (keep) or given up.
    bool CloseSelected(bool keep)
    {
        if (!names_.count(selected_)) return true;
        cpgask(0);
        cpgclos();
        const bool written = Finish(selected_, keep);
        names_.erase(selected_);
        library_.erase(selected_);
        blank_.erase(selected_);
        selected_ = 0;
        return written;
    }

    // The name giza opens: the private file and the library's type.
    static std::string LibraryName(const std::string& name, const PictureFile& picture)
    {
        const std::string mapped = MapDeviceName(name);
        return picture.DrawingName() + mapped.substr(mapped.find_last_of('/'));
    }

    // The files the selected device's picture is written to: its name, or for a picture that
    // already has several pages on a device that writes one file per page, the first and last
    // page files.
    std::string FileAnswer(const std::string& name) const
    {
        const std::string file = DeviceFileName(name);
        const auto picture = pictures_.find(selected_);
        if (picture == pictures_.end()) return file;
        int pages = picture->second.PageFiles();
        if (pages == 0) return file;
        // giza's PNG pages are written when they end, its SVG pages when they begin.
        if (DeviceFileExtension(name) == ".png") ++pages;
        return PictureFile::PageFileName(file, 0) + " to " + PictureFile::PageFileName(file, pages - 1);
    }

    // After giza has closed the device: its picture put in place, or the reason it is not; a
    // picture not kept goes with the PictureFile.
    bool Finish(int identifier, bool keep)
    {
        const auto found = pictures_.find(identifier);
        if (found == pictures_.end()) return true;
        PictureFile picture = std::move(found->second);
        pictures_.erase(found);
        if (!keep || picture.Commit()) return true;
        CurrentGraphicsConsole().WriteLine(" " + picture.Error());
        return false;
    }

    static std::string UserName()
    {
        for (const char* variable : {"USER", "LOGNAME"})
            if (const char* value = std::getenv(variable); value && *value) return value;
        if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_name) return entry->pw_name;
        return {};
    }

    std::map<int, std::string> names_;  // the open devices as the programs named them
    std::map<int, PictureFile> pictures_;  // the hardcopy pictures being drawn
    std::map<int, int> library_;  // giza's identifier of a device opened again, by the programs' one
    std::set<int> blank_;         // pictures with nothing set or drawn since they were opened
    int selected_ = 0;
    bool gifSaid_ = false;        // the run has been told that its GIF pictures are PNG files
};
}  // namespace

std::unique_ptr<Graphics> MakeGizaGraphics() { return std::make_unique<GizaGraphics>(); }
