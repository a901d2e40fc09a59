#pragma once
// A window run time that records what the launcher shows (text, message boxes, menu
// changes) and answers its file dialogs from a list; and a fake terminal emulator.
#include "platform/WindowRunTime.h"
#include "tests/support/TestSupport.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class RecordingLauncherWindow : public ConsoleWindowRunTime {
public:
    RecordingLauncherWindow() : ConsoleWindowRunTime(stdin, stdout, false) {}

    void WriteText(std::string_view text) override
    {
        std::lock_guard lock(mutex_);
        text_ += text;
    }
    MessageAnswer AskMessageBox(std::string_view text, std::string_view caption, MessageButtons,
                                MessageIcon icon) override
    {
        std::lock_guard lock(mutex_);
        boxes_.push_back(std::string(caption) + ": " + std::string(text) +
                         (icon == MessageIcon::Stop ? " (stop)" : ""));
        return MessageAnswer::Ok;
    }
    bool InsertMenuItem(int menu, int position, std::string_view text, MenuRoutine routine) override
    {
        std::lock_guard lock(mutex_);
        menu_.push_back("insert " + std::to_string(menu) + " " + std::to_string(position) + " " + std::string(text));
        routine_ = std::move(routine);
        return true;
    }
    bool RemoveMenuItem(int menu, int position) override
    {
        std::lock_guard lock(mutex_);
        menu_.push_back("remove " + std::to_string(menu) + " " + std::to_string(position));
        return true;
    }
    FileDialogResult ShowOpenFileDialog(const FileDialogRequest& request) override
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
        FileDialogResult result;
        if (answers_.empty()) return result;
        result.path = answers_.front();
        answers_.erase(answers_.begin());
        result.chosen = !result.path.empty();
        return result;
    }

    void AnswerDialog(std::string path)
    {
        std::lock_guard lock(mutex_);
        answers_.push_back(std::move(path));
    }
    // Chooses the menu item last inserted, as a click would.
    void ClickInsertedItem()
    {
        MenuRoutine routine;
        {
            std::lock_guard lock(mutex_);
            routine = routine_;
        }
        routine(false);
    }
    std::string Text() const
    {
        std::lock_guard lock(mutex_);
        return text_;
    }
    std::vector<std::string> Boxes() const
    {
        std::lock_guard lock(mutex_);
        return boxes_;
    }
    std::vector<std::string> MenuChanges() const
    {
        std::lock_guard lock(mutex_);
        return menu_;
    }
    std::vector<FileDialogRequest> Requests() const
    {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    mutable std::mutex mutex_;
    std::string text_;
    std::vector<std::string> boxes_;
    std::vector<std::string> menu_;
    std::vector<std::string> answers_;
    std::vector<FileDialogRequest> requests_;
    MenuRoutine routine_;
};

// A terminal emulator as the launcher starts one: it records its arguments in
// terminal.log beside itself, then runs what follows "-e" in the background, from "/" and
// with an environment of its own (as an emulator's server would), and returns at once.
inline void WriteFakeTerminal(const std::filesystem::path& script, int exitStatus = 0, bool runs = true)
{
    std::string text = "#!/bin/sh\n"
                       "log=\"$(dirname \"$0\")/terminal.log\"\n"
                       "printf '%s\\n' \"$@\" >> \"$log\"\n"
                       "while [ $# -gt 0 ] && [ \"$1\" != \"-e\" ]; do shift; done\n"
                       "shift\n";
    if (runs) text += "cd / && env -i PATH=/usr/bin:/bin \"$@\" </dev/null >/dev/null 2>&1 &\n";
    text += "exit " + std::to_string(exitStatus) + "\n";
    FILE* out = std::fopen(script.c_str(), "w");
    std::fputs(text.c_str(), out);
    std::fclose(out);
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
}

inline void WriteScript(const std::filesystem::path& path, const std::string& body)
{
    FILE* out = std::fopen(path.c_str(), "w");
    std::fputs(("#!/bin/sh\n" + body).c_str(), out);
    std::fclose(out);
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

// The sanitizer settings of the test run, as arguments of "env -i", so that the checking
// build's reports of a started launcher land where the run collects them.
inline std::string SanitizerSettings()
{
    std::string settings;
    for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS", "ASAN_SYMBOLIZER_PATH"}) {
        const char* value = std::getenv(name);
        if (!value) continue;
        std::string quoted = "'";
        for (const char c : std::string(name) + "=" + value)
            quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        settings += " " + quoted + "'";
    }
    return settings;
}

// The shell words that start a launcher as a fresh login would, within a time limit: timeout,
// an environment of HOME, a plain PATH, EDIT and ACROBAT that do nothing, and the sanitizer
// settings; more settings and the program follow.
inline std::string LauncherStart(int seconds, const std::string& home)
{
    return "timeout " + std::to_string(seconds) + " env -i HOME=" + ShellQuoted(home) +
           " PATH=/usr/bin:/bin EDIT=/bin/true ACROBAT=/bin/true" + SanitizerSettings();
}

// Waits (a bounded number of short steps) until the file exists.
inline bool AppearsWithin(const std::filesystem::path& path, int seconds = 20)
{
    for (int step = 0; step < seconds * 50; ++step) {
        if (std::filesystem::exists(path)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::filesystem::exists(path);
}
