#pragma once
// A private X server for the tests of the windowed programs. tests/support/with-x-server is
// the one way the suite starts one (Xvfb picks a free display, so runs in parallel never meet,
// and the server is ended by its pid when the script's command ends); these are its C++ front.
#include "tests/support/TestSupport.h"

#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

inline std::string XServerScript() { return std::string(HVZP_SOURCE_DIR) + "/tests/support/with-x-server"; }

// Runs a shell command on a private X server of its own (DISPLAY set for the command); the
// status as std::system gives it. The server is gone when this returns.
inline int RunOnXServer(const std::string& command)
{
    const std::string line = ShellQuoted(XServerScript()) + " sh -c " + ShellQuoted(command);
    return std::system(line.c_str());
}

// The display of a private X server shared by the rest of the test process, started at the
// first call; empty when none could be started. The script keeps its server while its command
// waits on a pipe from this process: the pipe closes when the process ends, however it ends,
// and the server goes with it.
class SharedXServer {
public:
    static const std::string& Display()
    {
        static SharedXServer server;
        return server.display_;
    }
    SharedXServer(const SharedXServer&) = delete;
    SharedXServer& operator=(const SharedXServer&) = delete;
    ~SharedXServer()
    {
        if (hold_ >= 0) ::close(hold_);
        if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    }

private:
    SharedXServer()
    {
        int hold[2], answer[2];
        if (::pipe2(hold, O_CLOEXEC) != 0) return;
        if (::pipe2(answer, O_CLOEXEC) != 0) {
            ::close(hold[0]);
            ::close(hold[1]);
            return;
        }
        const std::string script = XServerScript();
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(hold[0], 0);
            ::dup2(answer[1], 1);
            ::execl(script.c_str(), script.c_str(), "sh", "-c", "echo \"$DISPLAY\"; exec cat >/dev/null",
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(hold[0]);
        ::close(answer[1]);
        hold_ = hold[1];
        std::string display;
        char c = 0;
        while (pid_ > 0 && ::read(answer[0], &c, 1) == 1 && c != '\n') display += c;
        ::close(answer[0]);
        if (display.starts_with(":")) display_ = display;
    }

    pid_t pid_ = -1;
    int hold_ = -1;
    std::string display_;
};
