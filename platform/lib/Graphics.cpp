/*
 * Holds the graphics and the console that the programs currently use, and works out from a device
 * name its type, its output file and whether it is the screen. Both objects are created at the
 * first request and can be replaced through the Set functions, which hand the old one to the
 * caller. The device questions go through LibraryType, so an alias and the library's own word get
 * the same answer.
 */
#include "platform/Graphics.h"

#include "platform/DeviceName.h"
#include "platform/WindowRunTime.h"

#include <cstdio>
#include <cstdlib>

namespace {
class StandardConsole : public GraphicsConsole {
public:
    void Flush() override { std::fflush(stdout); }
    void WriteLine(std::string_view line) override
    {
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
    }
    bool Ask(std::string_view question, std::string& answer) override
    {
        std::fwrite(question.data(), 1, question.size(), stdout);
        // The question has no line end, so without the flush it could stay in the buffer while the
        // program waits for input.
        std::fflush(stdout);
        return ReadInputLine(stdin, answer);
    }
};

std::unique_ptr<GraphicsConsole>& Console()
{
    static std::unique_ptr<GraphicsConsole> console;
    return console;
}

std::unique_ptr<Graphics>& Current()
{
    // A local static is constructed at the first call, so the pointer can be used even while other
    // static objects are being initialised.
    static std::unique_ptr<Graphics> graphics;
    return graphics;
}

struct DeviceType {
    std::string_view word;       // the library's type, lower case
    std::string_view extension;  // of the file it writes; empty: no file
    std::string_view description;
};
constexpr DeviceType kDeviceTypes[] = {
    {"xw", "", "X window (the screen)"},
    {"png", "png", "PNG picture file"},
    {"ps", "ps", "PostScript file, landscape"},
    {"vps", "ps", "PostScript file, portrait"},
    {"pdf", "pdf", "PDF file, landscape"},
    {"vpdf", "pdf", "PDF file, portrait"},
    {"svg", "svg", "SVG picture file"},
    {"null", "", "no output"},
};

// Aliases are mapped before the word is put in lower case to match the table: "/CPS" becomes "ps",
// and "/PNG", which is no alias, becomes "png". Null means that the name has no slash or an
// unknown type.
const DeviceType* LibraryType(std::string_view device)
{
    const std::string mapped = MapDeviceName(device);
    const auto slash = mapped.find_last_of('/');
    if (slash == std::string::npos) return nullptr;
    std::string word = mapped.substr(slash + 1);
    for (char& c : word)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    for (const DeviceType& type : kDeviceTypes)
        if (type.word == word) return &type;
    return nullptr;
}
}  // namespace

GraphicsConsole& CurrentGraphicsConsole()
{
    auto& console = Console();
    if (!console) console = std::make_unique<StandardConsole>();
    return *console;
}

// Setting a null pointer makes the next CurrentGraphicsConsole call create the standard console
// again. References obtained earlier stay valid only as long as the caller keeps the returned
// object.
std::unique_ptr<GraphicsConsole> SetGraphicsConsole(std::unique_ptr<GraphicsConsole> console)
{
    auto previous = std::move(Console());
    Console() = std::move(console);
    return previous;
}

// At the end of input this gives false and leaves `name` untouched. The name is not checked
// against the table here.
bool AskDeviceName(GraphicsConsole& console, std::string& name)
{
    while (true) {
        std::string answer;
        if (!console.Ask(kDeviceQuestion, answer)) return false;
        // DeviceTrim strips spaces only, so a carriage return left by the console would otherwise
        // become part of the name.
        if (!answer.empty() && answer.back() == '\r') answer.pop_back();
        const std::string_view trimmed = DeviceTrim(answer);
        if (trimmed.empty()) {
            name = "/xw";
            return true;
        }
        if (trimmed != "?") {
            name = std::string(trimmed);
            return true;
        }
        console.WriteLine(" Devices (the name may begin with a file name, as in plot.png/png):");
        for (const DeviceType& type : kDeviceTypes) {
            std::string line = "   /" + std::string(type.word);
            // Pads to column 10 so that the descriptions line up; the longest entry, "   /vpdf",
            // takes 8.
            line.resize(10, ' ');
            console.WriteLine(line + std::string(type.description));
        }
        console.WriteLine("   /W9, /GIF, /CPS and /VCPS are /xw, /png, /ps and /vps");
    }
}

// Gives the type as typed, in capitals and without mapping aliases: "plot/gif" gives "GIF", not
// "PNG".
std::string DeviceTypeWord(std::string_view device)
{
    device = DeviceTrim(device);
    const auto slash = device.find_last_of('/');
    if (slash == std::string_view::npos) return {};
    return DeviceUpper(device.substr(slash + 1));
}

bool IsScreenDeviceName(std::string_view device)
{
    const DeviceType* type = LibraryType(device);
    return type && type->word == "xw";
}

// The extension is added unless the name already ends with it in either case: "plot/cps" gives
// "plot.ps", "plot.PNG/png" stays "plot.PNG", and "/png" gives "giza.png". Empty for a type that
// writes no file.
std::string DeviceFileName(std::string_view device)
{
    const DeviceType* type = LibraryType(device);
    if (!type || type->extension.empty()) return {};
    device = DeviceTrim(device);
    std::string file(device.substr(0, device.find_last_of('/')));
    if (file.empty()) file = "giza";
    const std::string extension = DeviceFileExtension(device);
    // The size is compared first because the unsigned subtraction below would wrap for a name
    // shorter than the extension.
    if (file.size() < extension.size() ||
        DeviceUpper(std::string_view(file).substr(file.size() - extension.size())) != DeviceUpper(extension))
        file += extension;
    return file;
}

std::string DeviceFileExtension(std::string_view device)
{
    const DeviceType* type = LibraryType(device);
    if (!type || type->extension.empty()) return {};
    return "." + std::string(type->extension);
}

Graphics& CurrentGraphics()
{
    auto& graphics = Current();
    if (!graphics) graphics = MakeGizaGraphics();
    return *graphics;
}

std::unique_ptr<Graphics> SetGraphics(std::unique_ptr<Graphics> graphics)
{
    auto previous = std::move(Current());
    Current() = std::move(graphics);
    return previous;
}
