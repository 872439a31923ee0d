// Child processes, and one Xvfb server per test program with a few X helpers to find,
// measure and close the windows of a program running on it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// ---- child processes ----
struct ProcessResult {
    int exitCode = -1;       // -1 when killed by a signal or still running at the deadline
    bool timedOut = false;   // still running at the deadline (then killed)
    std::string out;
    std::string err;
};

// Environment changes for a child: a value sets the variable, nullopt removes it.
using EnvChanges = std::vector<std::pair<std::string, std::optional<std::string>>>;

class Process {
public:
    Process(const std::vector<std::string>& args, const EnvChanges& env = {}, const std::string& cwd = "");
    ~Process();  // kills the child when it still runs
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    int Pid() const { return pid_; }
    bool Started() const { return pid_ > 0; }
    // Waits for the end, at most timeoutMs; kills the child when the time is up.
    ProcessResult Wait(int timeoutMs);
    // True when the child still runs after ms milliseconds (it is not stopped).
    bool StillRunningAfter(int ms);
    // Still running now (not ended, not reaped).
    bool Running();
    // Waits until the child's standard error holds the text; false when it ended first or
    // the time is up. The output read so far stays for Wait.
    bool WaitForError(const std::string& text, int timeoutMs);

private:
    void Drain(int timeoutMs);
    int pid_ = -1;
    int outFd_ = -1;
    int errFd_ = -1;
    bool reaped_ = false;
    int status_ = 0;
    std::string out_;
    std::string err_;
};

ProcessResult RunProcess(const std::vector<std::string>& args, const EnvChanges& env = {}, int timeoutMs = 20000,
                         const std::string& cwd = "");

// ---- Xvfb ----
class Xvfb {
public:
    // The server of this test program, started at the first call, stopped at exit.
    static Xvfb& Shared();
    bool Running() const { return pid_ > 0 && !display_.empty(); }
    const std::string& Display() const { return display_; }  // ":N"
    const std::string& Error() const { return error_; }
    // Environment for a Qt program that should show its windows on this server.
    EnvChanges QtEnv() const;
    ~Xvfb();

private:
    Xvfb();
    int pid_ = -1;
    std::string display_;
    std::string error_;
};

struct XWindowInfo {
    unsigned long id = 0;
    std::string title;  // _NET_WM_NAME (UTF-8) or WM_NAME
    int width = 0;      // size of the window itself: the client area (no window manager runs)
    int height = 0;
    int pid = 0;        // _NET_WM_PID, 0 when unset
    int x = 0;          // screen position of the window's top-left corner
    int y = 0;
};

// Mapped top-level windows of the display.
std::vector<XWindowInfo> ListWindows(const std::string& display);
// Waits for a mapped top-level window that the predicate accepts.
std::optional<XWindowInfo> WaitForWindow(const std::string& display, const std::function<bool(const XWindowInfo&)>& accept,
                                         int timeoutMs = 10000);
// Asks the window to close as a window manager's close box does (WM_DELETE_WINDOW).
bool CloseWindow(const std::string& display, unsigned long window);
// Waits until the program of the window answered two pings (_NET_WM_PING) one after the
// other: it has handled what was sent to the window before, and its message loop runs.
bool LoopServes(const std::string& display, unsigned long window, int timeoutMs = 10000);
// Sends a key press and release (keysym name such as "Escape" or "a") to the window.
bool SendKey(const std::string& display, unsigned long window, const std::string& keysym);

// The pointer as a user's mouse moves and clicks it (XTEST): screen positions, button
// 1 left, 2 middle, 3 right. Each call returns once the server has handled it.
bool MovePointer(const std::string& display, int x, int y);
bool PressButton(const std::string& display, int button = 1);
bool ReleaseButton(const std::string& display, int button = 1);
// Moves to the point and clicks there.
bool ClickAt(const std::string& display, int x, int y, int button = 1);
// Clicks the point (x, y) of the window's client area.
bool ClickInWindow(const std::string& display, const XWindowInfo& window, int x, int y, int button = 1);
// The window's current screen position and size, nullopt when it is gone.
std::optional<XWindowInfo> WindowNow(const std::string& display, unsigned long window);

// The colour 0xRRGGBB of the pixel (x, y) of the window's client area, nullopt when it
// cannot be read; WaitForWindowPixel waits until it is within tolerance of the colour in
// each channel (painting follows the window's mapping), seen the last colour read.
std::optional<uint32_t> WindowPixel(const std::string& display, unsigned long window, int x, int y);
bool WaitForWindowPixel(const std::string& display, unsigned long window, int x, int y, uint32_t rgb, uint32_t& seen,
                        int tolerance = 0, int timeoutMs = 10000);

// Modal boxes of a program: a top-level window of the process that is not one of the
// given windows. AnswerBox presses Return in it (its default button) once its program's
// loop serves it.
std::optional<XWindowInfo> WaitForBox(const std::string& display, int pid, const std::vector<unsigned long>& known,
                                      int timeoutMs = 10000);
bool AnswerBox(const std::string& display, const XWindowInfo& box);
