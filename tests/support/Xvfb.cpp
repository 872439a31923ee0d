/*
 * Runs child processes with captured output, starts a virtual X server for them, and watches and
 * drives their windows as a separate X client. A typical path starts a Process with the
 * environment from QtEnv, finds its window with WaitForWindow or WaitForBox, sends input to it and
 * then collects the result with Wait. Process methods share the pid, the reaped flag and the two
 * pipe ends, and pipes are read only while one of its waiting methods runs. The window functions
 * share nothing but the display name, since each opens its own connection.
 */
#include "Xvfb.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Stops at 0 because poll takes a negative timeout as waiting without end.
int MsLeft(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// A change with a value replaces the inherited variable, and one without a value removes it: {"A",
// "1"} and {"B", nullopt} leave A=1 and no B, whatever the parent had.
std::vector<std::string> BuildEnv(const EnvChanges& changes) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        std::string name = entry.substr(0, entry.find('='));
        bool changed = false;
        for (const auto& c : changes)
            if (c.first == name) changed = true;
        if (!changed) env.push_back(entry);
    }
    for (const auto& c : changes)
        if (c.second) env.push_back(c.first + "=" + *c.second);
    return env;
}

// Xlib's default handler ends the program on an error. A window of another program can vanish
// between being listed and being queried, so errors are dropped and the calls' return values tell
// of the failure.
int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }

struct XConnection {
    explicit XConnection(const std::string& name) {
        // The handler belongs to the whole process, not to this connection, and stays in place
        // after the connection is closed.
        XSetErrorHandler(IgnoreXErrors);
        dpy = XOpenDisplay(name.c_str());
    }
    ~XConnection() {
        if (dpy) XCloseDisplay(dpy);
    }
    Display* dpy = nullptr;
};

// Prefers the UTF-8 title and falls back to the older WM_NAME property when that is missing, empty
// or of another type. A window with neither gives an empty string.
std::string WindowTitle(Display* dpy, Window w) {
    Atom netName = XInternAtom(dpy, "_NET_WM_NAME", False);
    Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(dpy, w, netName, 0, 4096, False, utf8, &type, &format, &count, &after, &data) ==
            Success &&
        data && count > 0) {
        title.assign(reinterpret_cast<char*>(data), count);
    } else {
        char* name = nullptr;
        if (XFetchName(dpy, w, &name) && name) {
            title = name;
            XFree(name);
        }
    }
    if (data) XFree(data);
    return title;
}

int WindowPid(Display* dpy, Window w) {
    Atom pidAtom = XInternAtom(dpy, "_NET_WM_PID", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    int pid = 0;
    // Xlib hands over 32-bit property items as an array of long, even where long has 64 bits,
    // hence the cast to unsigned long. The result stays 0 when the window names no process.
    if (XGetWindowProperty(dpy, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
            Success &&
        data && count == 1 && format == 32)
        pid = static_cast<int>(*reinterpret_cast<unsigned long*>(data));
    if (data) XFree(data);
    return pid;
}

}  // namespace

// ---- Process ----

Process::Process(const std::vector<std::string>& args, const EnvChanges& env, const std::string& cwd) {
    if (args.empty()) return;
    int outPipe[2], errPipe[2];
    if (pipe(outPipe) != 0) return;
    if (pipe(errPipe) != 0) {
        close(outPipe[0]);
        close(outPipe[1]);
        return;
    }
    // The strings and pointer arrays are built before the fork, so the child only has to make
    // system calls. They own the memory that execve reads, so they must stay alive and unchanged
    // until then.
    std::vector<std::string> envStrings = BuildEnv(env);
    std::vector<char*> envp;
    for (std::string& s : envStrings) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> argStrings = args;
    std::vector<char*> argv;
    for (std::string& s : argStrings) argv.push_back(s.data());
    argv.push_back(nullptr);

    pid_t pid = fork();
    if (pid == 0) {
        // The kernel kills the child when its parent ends, so a crashed test leaves no program
        // running.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        int devnull = open("/dev/null", O_RDONLY);
        if (devnull >= 0) dup2(devnull, 0);
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        close(outPipe[0]);
        close(errPipe[0]);
        // _exit leaves out the exit handlers and buffered output copied from the parent. A failed
        // chdir shows as exit code 126 and a failed start as 127; execve does not search PATH, so
        // the first argument has to be a path.
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    // The parent must give up its write ends, or its reads would never reach the end of the stream
    // after the child exits.
    close(outPipe[1]);
    close(errPipe[1]);
    if (pid < 0) {
        close(outPipe[0]);
        close(errPipe[0]);
        return;
    }
    pid_ = pid;
    outFd_ = outPipe[0];
    errFd_ = errPipe[0];
}

Process::~Process() {
    // A child still running is killed and waited for, so neither a process nor a zombie outlives
    // the object. One already reaped is left alone because its pid may belong to another process
    // by now.
    if (pid_ > 0 && !reaped_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status_, 0);
    }
    if (outFd_ >= 0) close(outFd_);
    if (errFd_ >= 0) close(errFd_);
}

// Makes one poll and at most one read of 4096 bytes per pipe, so callers repeat it until their own
// condition holds. A pipe that ends or fails is closed and its descriptor set to -1, which takes
// it out of later polls.
void Process::Drain(int timeoutMs) {
    pollfd fds[2];
    int n = 0;
    if (outFd_ >= 0) fds[n++] = {outFd_, POLLIN, 0};
    if (errFd_ >= 0) fds[n++] = {errFd_, POLLIN, 0};
    if (n == 0) {
        // With both pipes closed there is nothing to poll, and the short sleep keeps the callers'
        // loops from spinning.
        if (timeoutMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(std::min(timeoutMs, 5)));
        return;
    }
    if (poll(fds, static_cast<nfds_t>(n), timeoutMs) <= 0) return;
    for (int i = 0; i < n; ++i) {
        // A hang-up also leads to a read, since bytes may still be waiting and only a read of 0
        // marks the end.
        if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        char buf[4096];
        ssize_t got = read(fds[i].fd, buf, sizeof buf);
        std::string& sink = fds[i].fd == outFd_ ? out_ : err_;
        if (got > 0) {
            sink.append(buf, static_cast<size_t>(got));
        } else if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) {
            if (fds[i].fd == outFd_) {
                close(outFd_);
                outFd_ = -1;
            } else {
                close(errFd_);
                errFd_ = -1;
            }
        }
    }
}

// Gives false as soon as the child ends, without using up the time. The output is drained
// meanwhile, because a child that fills its pipe would block and look as if it were still busy.
bool Process::StillRunningAfter(int ms) {
    if (pid_ <= 0) return false;
    auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    while (!reaped_) {
        if (waitpid(pid_, &status_, WNOHANG) == pid_) {
            reaped_ = true;
            break;
        }
        int left = MsLeft(deadline);
        if (left == 0) return true;
        Drain(std::min(left, 20));
    }
    return false;
}

bool Process::Running() {
    if (pid_ <= 0 || reaped_) return false;
    // waitpid yields the exit status only once, so the status and the reaped flag are kept for
    // Wait and the destructor.
    if (waitpid(pid_, &status_, WNOHANG) == pid_) reaped_ = true;
    return !reaped_;
}

bool Process::WaitForError(const std::string& text, int timeoutMs) {
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // The search covers everything received so far, so text that came before this call counts at
    // once.
    while (err_.find(text) == std::string::npos) {
        int left = MsLeft(deadline);
        // An ended process alone is no reason to give up: its last words may still be in the pipe,
        // so that has to be closed as well.
        if (left == 0 || (!Running() && errFd_ < 0)) return false;
        Drain(std::min(left, 20));
    }
    return true;
}

// Reaps the child, killing it when the time is up, and then returns all output gathered since the
// start, including what earlier waiting methods drained. The final drain is limited to 500 ms
// because a grandchild that inherited the pipes can hold them open.
ProcessResult Process::Wait(int timeoutMs) {
    ProcessResult r;
    if (pid_ <= 0) return r;
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!reaped_) {
        if (waitpid(pid_, &status_, WNOHANG) == pid_) {
            reaped_ = true;
            break;
        }
        if (MsLeft(deadline) == 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status_, 0);
            reaped_ = true;
            r.timedOut = true;
            break;
        }
        Drain(std::min(MsLeft(deadline), 20));
    }
    // collect what is left in the pipes (the child has ended)
    auto drainEnd = Clock::now() + std::chrono::milliseconds(500);
    while ((outFd_ >= 0 || errFd_ >= 0) && MsLeft(drainEnd) > 0) Drain(20);
    r.out = out_;
    r.err = err_;
    // The exit code is taken only from a normal exit; after a timeout or a death by signal it
    // keeps the default of ProcessResult.
    if (!r.timedOut && WIFEXITED(status_)) r.exitCode = WEXITSTATUS(status_);
    return r;
}

ProcessResult RunProcess(const std::vector<std::string>& args, const EnvChanges& env, int timeoutMs,
                         const std::string& cwd) {
    Process p(args, env, cwd);
    return p.Wait(timeoutMs);
}

// ---- Xvfb ----

Xvfb& Xvfb::Shared() {
    // The server starts on the first call and is stopped when the static object is destroyed at
    // program exit, so all users of Shared in one program get the same display.
    static Xvfb server;
    return server;
}

Xvfb::Xvfb() {
    std::string exe;
    // The loop does not stop at a match, so the copy in /usr/local/bin wins when both exist.
    for (const char* candidate : {"/usr/bin/Xvfb", "/usr/local/bin/Xvfb"})
        if (access(candidate, X_OK) == 0) exe = candidate;
    if (exe.empty()) {
        error_ = "Xvfb is not installed";
        return;
    }
    int fds[2];
    if (pipe(fds) != 0) {
        error_ = "pipe failed";
        return;
    }
    // The server inherits the write end under the same number across exec, so the number can be
    // passed as text.
    std::string fdText = std::to_string(fds[1]);
    pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        close(fds[0]);
        int devnull = open("/dev/null", O_RDWR);
        if (devnull >= 0) {
            dup2(devnull, 0);
            dup2(devnull, 1);
            dup2(devnull, 2);
        }
        execl(exe.c_str(), "Xvfb", "-displayfd", fdText.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
              "-noreset", "-ac", static_cast<char*>(nullptr));
        _exit(127);
    }
    // Once this copy is closed, a server that dies early ends the stream, and the loop below stops
    // at once instead of waiting out the 15 seconds.
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        error_ = "fork failed";
        return;
    }
    pid_ = pid;
    // The server writes its display number once it accepts connections.
    std::string number;
    auto deadline = Clock::now() + std::chrono::seconds(15);
    while (MsLeft(deadline) > 0) {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, MsLeft(deadline)) <= 0) break;
        // Reads one character at a time up to the newline: "99" and a newline give the display
        // ":99".
        char c;
        ssize_t got = read(fds[0], &c, 1);
        if (got <= 0) break;
        if (c == '\n') break;
        number.push_back(c);
    }
    close(fds[0]);
    if (number.empty()) {
        error_ = "Xvfb did not start";
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        // The server is already reaped, and -1 keeps the destructor from signalling that pid
        // again.
        pid_ = -1;
        return;
    }
    display_ = ":" + number;
}

Xvfb::~Xvfb() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}

EnvChanges Xvfb::QtEnv() const {
    // WAYLAND_DISPLAY is removed rather than emptied, and the xcb platform makes Qt programs use
    // this X display.
    return {{"DISPLAY", display_}, {"QT_QPA_PLATFORM", std::string("xcb")}, {"WAYLAND_DISPLAY", std::nullopt}};
}

std::vector<XWindowInfo> ListWindows(const std::string& display) {
    std::vector<XWindowInfo> list;
    XConnection x(display);
    if (!x.dpy) return list;
    // Only direct children of the root are listed, bottom of the stack first. A window manager
    // that wraps windows in frames would make the frames appear here instead.
    Window root = DefaultRootWindow(x.dpy), parent, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(x.dpy, root, &root, &parent, &children, &count)) return list;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attr;
        // Windows that are unmapped, or that vanished since the tree was read, are skipped.
        if (!XGetWindowAttributes(x.dpy, children[i], &attr) || attr.map_state != IsViewable) continue;
        XWindowInfo info;
        info.id = children[i];
        info.title = WindowTitle(x.dpy, children[i]);
        info.width = attr.width;
        info.height = attr.height;
        info.pid = WindowPid(x.dpy, children[i]);
        Window child;
        // Turns the window's own corner into root coordinates, which is what ClickInWindow adds
        // its offsets to.
        XTranslateCoordinates(x.dpy, children[i], root, 0, 0, &info.x, &info.y, &child);
        list.push_back(info);
    }
    if (children) XFree(children);
    return list;
}

std::optional<XWindowInfo> WaitForWindow(const std::string& display, const std::function<bool(const XWindowInfo&)>& accept,
                                         int timeoutMs) {
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // Looks once even with a timeout of 0. When several windows are accepted, the lowest in the
    // stack is returned.
    do {
        for (const XWindowInfo& w : ListWindows(display))
            if (accept(w)) return w;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (MsLeft(deadline) > 0);
    return std::nullopt;
}

// Asks the program to close the window, as a window manager's close button does. True means that
// the request was sent; the program may still refuse it or take its time.
bool CloseWindow(const std::string& display, unsigned long window) {
    XConnection x(display);
    if (!x.dpy) return false;
    XEvent ev;
    std::memset(&ev, 0, sizeof ev);
    ev.xclient.type = ClientMessage;
    ev.xclient.window = window;
    ev.xclient.message_type = XInternAtom(x.dpy, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(XInternAtom(x.dpy, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    Status ok = XSendEvent(x.dpy, window, False, NoEventMask, &ev);
    XFlush(x.dpy);
    return ok != 0;
}

bool LoopServes(const std::string& display, unsigned long window, int timeoutMs) {
    XConnection x(display);
    if (!x.dpy) return false;
    Window root = DefaultRootWindow(x.dpy);
    XSelectInput(x.dpy, root, StructureNotifyMask);  // the answers go to the root window
    const Atom protocols = XInternAtom(x.dpy, "WM_PROTOCOLS", False);
    const Atom ping = XInternAtom(x.dpy, "_NET_WM_PING", False);
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // The second ping is read only after the first was answered, so in a later pass of
    // the program's loop than anything sent before the first.
    for (long serial = 1; serial <= 2; ++serial) {
        XEvent ev;
        std::memset(&ev, 0, sizeof ev);
        ev.xclient.type = ClientMessage;
        ev.xclient.window = window;
        ev.xclient.message_type = protocols;
        ev.xclient.format = 32;
        ev.xclient.data.l[0] = static_cast<long>(ping);
        // The serial travels in the timestamp field, which the program sends back unchanged, so an
        // answer can be matched to its own ping.
        ev.xclient.data.l[1] = serial;
        ev.xclient.data.l[2] = static_cast<long>(window);
        if (!XSendEvent(x.dpy, window, False, NoEventMask, &ev)) return false;
        XFlush(x.dpy);
        for (bool answered = false; !answered;) {
            // Xlib may already have moved events from the socket into its queue, where poll would
            // not see them, so the queue is emptied before waiting. Other events that reach the
            // root are read and dropped.
            while (!answered && XPending(x.dpy)) {
                XEvent e;
                XNextEvent(x.dpy, &e);
                answered = e.type == ClientMessage && e.xclient.message_type == protocols &&
                           static_cast<Atom>(e.xclient.data.l[0]) == ping && e.xclient.data.l[1] == serial;
            }
            if (answered) break;
            int left = MsLeft(deadline);
            if (left == 0) return false;
            pollfd fd{ConnectionNumber(x.dpy), POLLIN, 0};
            poll(&fd, 1, std::min(left, 50));
        }
    }
    return true;
}

bool SendKey(const std::string& display, unsigned long window, const std::string& keysym) {
    XConnection x(display);
    if (!x.dpy) return false;
    KeySym sym = XStringToKeysym(keysym.c_str());
    // An unknown key name, or a key that the server's layout lacks, gives false before anything is
    // sent.
    if (sym == NoSymbol) return false;
    KeyCode code = XKeysymToKeycode(x.dpy, sym);
    if (code == 0) return false;
    for (int type : {KeyPress, KeyRelease}) {
        XEvent ev;
        std::memset(&ev, 0, sizeof ev);
        ev.xkey.type = type;
        ev.xkey.display = x.dpy;
        ev.xkey.window = window;
        ev.xkey.root = DefaultRootWindow(x.dpy);
        ev.xkey.subwindow = None;
        ev.xkey.time = CurrentTime;
        ev.xkey.x = ev.xkey.y = 1;
        ev.xkey.same_screen = True;
        ev.xkey.keycode = code;
        // No modifier is set, so "A" sends the same key as "a" and arrives without Shift.
        ev.xkey.state = 0;
        // The event goes to the named window whether or not it has the keyboard focus. What the
        // program does with it is not checked.
        XSendEvent(x.dpy, window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &ev);
    }
    XFlush(x.dpy);
    return true;
}

namespace {

// Runs one XTEST request and waits until the server has handled it.
template <class F>
bool Fake(const std::string& display, F request) {
    XConnection x(display);
    if (!x.dpy) return false;
    int event, error, major, minor;
    if (!XTestQueryExtension(x.dpy, &event, &error, &major, &minor)) return false;
    request(x.dpy);
    // The sync comes before the connection closes, so requests made through separate connections
    // keep the order of the calls.
    XSync(x.dpy, False);
    return true;
}

}  // namespace

bool MovePointer(const std::string& display, int x, int y) {
    // Screen -1 stands for the screen the pointer is on, and x and y are root coordinates.
    return Fake(display, [&](Display* dpy) { XTestFakeMotionEvent(dpy, -1, x, y, CurrentTime); });
}

bool PressButton(const std::string& display, int button) {
    return Fake(display, [&](Display* dpy) { XTestFakeButtonEvent(dpy, static_cast<unsigned>(button), True, CurrentTime); });
}

bool ReleaseButton(const std::string& display, int button) {
    return Fake(display, [&](Display* dpy) { XTestFakeButtonEvent(dpy, static_cast<unsigned>(button), False, CurrentTime); });
}

bool ClickAt(const std::string& display, int x, int y, int button) {
    // The pointer has to arrive before the press, since the server sends a button event to the
    // window under it. A failed step stops the ones after it.
    return MovePointer(display, x, y) && PressButton(display, button) && ReleaseButton(display, button);
}

bool ClickInWindow(const std::string& display, const XWindowInfo& window, int x, int y, int button) {
    // For a window at (100, 50), the point (10, 5) becomes (110, 55) on the screen. The position
    // comes from the given info, so a window moved since then needs a fresh one from WindowNow.
    return ClickAt(display, window.x + x, window.y + y, button);
}

// Gives nothing for a window that still exists but is no longer visible, since ListWindows leaves
// those out.
std::optional<XWindowInfo> WindowNow(const std::string& display, unsigned long window) {
    for (const XWindowInfo& w : ListWindows(display))
        if (w.id == window) return w;
    return std::nullopt;
}

std::optional<XWindowInfo> WaitForBox(const std::string& display, int pid, const std::vector<unsigned long>& known,
                                      int timeoutMs) {
    return WaitForWindow(
        display,
        [&](const XWindowInfo& w) {
            // Windows that do not state their process have pid 0 and so never match a real one.
            // The ids in known keep windows that were open earlier from being taken for the new
            // box.
            if (w.pid != pid) return false;
            for (unsigned long k : known)
                if (k == w.id) return false;
            return true;
        },
        timeoutMs);
}

// A box that is mapped may not be active yet, and a key it gets before is lost: its loop
// serving the box first shows that it has taken the focus it asked for on being mapped.
bool AnswerBox(const std::string& display, const XWindowInfo& box) {
    return LoopServes(display, box.id) && SendKey(display, box.id, "Return");
}

std::optional<uint32_t> WindowPixel(const std::string& display, unsigned long window, int x, int y) {
    // A fresh connection for each read leaves nothing to clean up between polls; a display that
    // cannot be opened counts as no pixel.
    Display* dpy = XOpenDisplay(display.c_str());
    if (!dpy) return std::nullopt;
    std::optional<uint32_t> result;
    if (XImage* image = XGetImage(dpy, window, x, y, 1, 1, AllPlanes, ZPixmap)) {
        result = static_cast<uint32_t>(XGetPixel(image, 0, 0) & 0xFFFFFF);
        XDestroyImage(image);
    }
    XCloseDisplay(dpy);
    return result;
}

namespace {
bool WithinTolerance(uint32_t a, uint32_t b, int tolerance) {
    // Each channel has to fit by itself: with tolerance 4, 0x000004 matches black but 0x000005
    // does not.
    for (int shift : {0, 8, 16})
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance) return false;
    return true;
}
}  // namespace

bool WaitForWindowPixel(const std::string& display, unsigned long window, int x, int y, uint32_t rgb, uint32_t& seen,
                        int tolerance, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    do {
        if (auto p = WindowPixel(display, window, x, y)) {
            // Stored before the comparison, so after a timeout the caller can report the colour
            // that was there instead.
            seen = *p;
            if (WithinTolerance(*p, rgb, tolerance)) return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}
