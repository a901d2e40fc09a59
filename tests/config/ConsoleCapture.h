#pragma once
// Binds the keyboard and the screen units to files for one test, so that a pause or an error
// stop reads the given keyboard lines and its messages can be checked.
#include "fileio_WIN/Program.h"
#include "fileio_WIN/Units.h"
#include "tests/support/TestSupport.h"

#include <string>

class ConsoleCapture {
public:
    explicit ConsoleCapture(const std::string& keyboard = "")
    {
        directory_.Write("keyboard.txt", keyboard);
        OpenUnit(kKeyboardUnit, (directory_ / "keyboard.txt").string(), OpenMode::ReadOld);
        OpenUnit(kScreenUnit, (directory_ / "screen.txt").string(), OpenMode::WriteReplace);
    }
    ~ConsoleCapture()
    {
        CloseUnit(kKeyboardUnit);
        CloseUnit(kScreenUnit);
    }
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    std::string Screen() const
    {
        FlushUnit(kScreenUnit);
        return directory_.Read("screen.txt");
    }

private:
    TempDirectory directory_;
};

// Runs the call and returns the exit status of the program end it causes (-1 when none).
template <class F>
int ProgramEndStatus(F&& call)
{
    try {
        call();
    } catch (const ProgramEnd& end) {
        return end.status;
    }
    return -1;
}
