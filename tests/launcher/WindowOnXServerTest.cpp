// Switchboard's window on a private X server (Xvfb), worked with xdotool as a user would:
// the start-up's working-directory dialog cancelled, a command typed at the prompt line,
// then File/Exit confirmed or EXIT typed, and the box that follows answered.
#include "../support/TestSupport.h"
#include "../support/XServer.h"
#include "LauncherTestSupport.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

// The checking build's settings, with one change: the X keyboard library copies a counted
// string with strndup, which ASan's strict string checks take for a read past its end.
std::string WindowSanitizerSettings()
{
    std::string settings = SanitizerSettings();
    const std::string key = "'ASAN_OPTIONS=";
    const auto at = settings.find(key);
    if (at != std::string::npos) settings.insert(settings.find('\'', at + key.size()), ":strict_string_checks=0");
    return settings;
}

struct Ending {
    const char* name;
    const char* keys;  // what ends the launcher before its box is answered
};

class SwitchboardWindow : public testing::TestWithParam<Ending> {};

TEST_P(SwitchboardWindow, RunsThePromptBehindTheWindowAndEnds)
{
    TempDirectory dir;
    const std::string base = fs::canonical(dir.path()).string() + "/";
    fs::create_directories(base + "inst/Kzq");
    fs::create_directories(base + "start");
    fs::copy_file(BuiltProgramPath("Switchboard"), base + "inst/Switchboard");
    // Each step waits for its window by title; a missing window ends the script with its step.
    const std::string script =
        "cd '" + base + "start' || exit 90\n"
        "timeout 60 env -i HOME='" + base + "' PATH=/usr/bin:/bin DISPLAY=\"$DISPLAY\" EDIT=/bin/true "
        "ACROBAT=/bin/true" + WindowSanitizerSettings() + " '" + base + "inst/Switchboard' > '" + base + "output' 2>&1 &\n"
        "pid=$!\n"
        "find() { timeout 30 xdotool search --sync --name \"$1\" | head -n 1; }\n"
        "press() { xdotool windowfocus --sync \"$1\" 2>/dev/null; shift; xdotool key --clearmodifiers \"$@\"; }\n"
        "w=$(find 'Select any file in desired working directory'); [ -n \"$w\" ] || exit 91\n"
        "press \"$w\" Escape\n"
        "m=$(find '^HVZP Programs$'); [ -n \"$m\" ] || exit 92\n"
        "xdotool windowfocus --sync \"$m\" 2>/dev/null\n"
        "xdotool type --delay 20 'touch typed-at-the-prompt'\n"
        "xdotool key Return\n"
        "for i in $(seq 200); do [ -e typed-at-the-prompt ] && break; sleep 0.05; done\n"
        "[ -e typed-at-the-prompt ] || exit 93\n"
        + std::string(GetParam().keys) +
        "b=$(find '^HVZ Programs$'); [ -n \"$b\" ] || exit 94\n"
        "press \"$b\" Return\n"
        "wait $pid\n";
    dir.Write("smoke.sh", script);
    const int status = RunOnXServer("sh '" + base + "smoke.sh'");
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << ReadWholeFile(base + "output");
    // The start-up ran behind the window: the list and the working directory were written.
    EXPECT_TRUE(fs::exists(base + "start/HVZP_logicals.ini"));
    EXPECT_EQ(ReadWholeFile(base + "start/Switchboard.ini"), base + "start/\n");
}

INSTANTIATE_TEST_SUITE_P(Window, SwitchboardWindow,
                         testing::Values(Ending{"FileExit",
                                                // Under load the menu may open after the "e": try again.
                                                "for try in 1 2 3 4 5; do press \"$m\" alt+f; sleep 0.5; xdotool key e;"
                                                " [ -n \"$(timeout 5 xdotool search --sync --name '^HVZ Programs$' | head -n 1)\" ]"
                                                " && break; done\n"},
                                         Ending{"PromptExit", "xdotool type --delay 20 ' Exit '\nxdotool key Return\n"}),
                         [](const testing::TestParamInfo<Ending>& info) { return std::string(info.param.name); });

}  // namespace
