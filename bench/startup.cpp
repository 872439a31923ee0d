// Start-up against peers, whole processes on one private Xvfb: tovak on a hello script
// (a titled, coloured 300 x 200 window with a label and a button), a bare Qt Widgets
// program showing the same window, and Tk's wish when it is installed.
//   StartToExit:   from the start to the exit of a program that ends once its window is
//                  shown (the script ends with "stopexecute"); with the peak memory.
//   StartToMapped: from the start to the window being mapped, the window left open.
// Runs are interleaved; TOVAK_STARTUP_RUNS sets their number (40).
#include "ChildPeak.h"

#include <benchmark/benchmark.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

// POSIX leaves this declaration to the program. MakeSetup walks the array to build the environment
// of the measured programs.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// With stop, a $CODE section holding "stopexecute" goes in before $SHOWFORM. The colour 0x00C08040
// is the #4080c0 of WishScript with its three colour bytes in the opposite order.
std::string HelloScript(bool stop) {
    return "#PROJECT kind=TVK_SCRIPT; version=\"1.1\"\r\n"
           "script bench_hello;\r\n"
           "$ITEMS {\r\ncreate form [Form1];\r\ncreate label [Label1];\r\ncreate button [Button1];\r\n}\r\n"
           "$OBJECTS {\r\n"
           "Form1 {\r\nproperty title=\"Hello\";\r\nproperty width=300;\r\nproperty height=200;\r\n"
           "property color.i=0x00C08040;\r\n}\r\n"
           "Label1 {\r\nproperty title=\"Hello, world\";\r\nproperty left=20;\r\nproperty top=20;\r\n}\r\n"
           "Button1 {\r\nproperty title=\"Close\";\r\nproperty left=20;\r\nproperty top=60;\r\n}\r\n"
           "}\r\n" +
           std::string(stop ? "$CODE {\r\nstopexecute;\r\n}\r\n" : "") + "$SHOWFORM;\r\n!script;\r\n";
}

// With stop, "update" makes Tk handle its pending events, so the window is shown before "exit"
// ends the process. Without stop the script just runs out and wish stays in its event loop.
std::string WishScript(bool stop) {
    return "wm title . Hello\n"
           ". configure -background #4080c0 -width 300 -height 200\n"
           "wm geometry . 300x200+0+0\n"
           "label .l -text \"Hello, world\"\nplace .l -x 20 -y 20\n"
           "button .b -text Close -command exit\nplace .b -x 20 -y 60\n" +
           std::string(stop ? "update\nexit\n" : "");
}

// Returns a full path because Spawn uses posix_spawn, which does not search PATH. An empty result
// makes MakeSetup leave that peer out.
std::string FindInPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string list = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    // In "/usr/bin:/bin" the first colon is at 8, so the next entry starts at 9. It has no colon
    // and ends at the list's size, 13; start then becomes 14 and the loop stops.
    while (start <= list.size()) {
        size_t colon = list.find(':', start);
        if (colon == std::string::npos) colon = list.size();
        std::string candidate = list.substr(start, colon - start) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        start = colon + 1;
    }
    return std::string();
}

// One Xvfb for the whole benchmark, with a connection that watches the top-level windows.
class PrivateXvfb {
public:
    // The server picks a free display number itself and writes it to the -displayfd pipe once it
    // accepts connections, so reading the number also waits for the server. After a failure dpy_
    // stays null, which Running reports.
    PrivateXvfb() {
        int fds[2];
        if (::pipe(fds) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(fds[0]);
            int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, 1);
            ::dup2(null, 2);
            std::string fd = std::to_string(fds[1]);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                     "-noreset", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        std::string number;
        // The parent has closed its write end by now, so a child that dies gives an end of file at
        // once. The 10 seconds apply to the wait for one character, not to the whole number.
        pollfd p{fds[0], POLLIN, 0};
        char c;
        while (::poll(&p, 1, 10000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(fds[0]);
        if (number.empty()) return;
        display_ = ":" + number;
        dpy_ = XOpenDisplay(display_.c_str());
        // On the root window this mask reports the mapping of its direct children, also those that
        // belong to other clients.
        if (dpy_) XSelectInput(dpy_, DefaultRootWindow(dpy_), SubstructureNotifyMask);
    }
    ~PrivateXvfb() {
        if (dpy_) XCloseDisplay(dpy_);
        // The test matters: with pid_ still -1, kill would signal every process this user may
        // signal.
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    bool Running() const { return dpy_ != nullptr; }
    const std::string& Name() const { return display_; }

    // Waits for a top-level window of at least 100 x 100 to be mapped.
    bool WaitForMap(Clock::time_point deadline) {
        // Xlib may already have read events from the socket into its own queue, where poll cannot
        // see them. The queue is therefore emptied before the wait on the connection.
        for (;;) {
            while (XPending(dpy_)) {
                XEvent ev;
                XNextEvent(dpy_, &ev);
                if (ev.type != MapNotify) continue;
                Window root;
                int x, y;
                unsigned w = 0, h = 0, border, depth;
                // A MapNotify event carries no size, so the server is asked for it. Smaller
                // windows do not count as the program's window.
                if (XGetGeometry(dpy_, ev.xmap.window, &root, &x, &y, &w, &h, &border, &depth) && w >= 100 && h >= 100)
                    return true;
            }
            // Worked out again on each pass, so that unrelated events do not extend the deadline.
            // Less than a whole millisecond left counts as expired.
            int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
            if (left <= 0) return false;
            pollfd p{ConnectionNumber(dpy_), POLLIN, 0};
            ::poll(&p, 1, left);
        }
    }
    // XSync waits until the server has handled what was sent, which brings the events of the
    // finished run into the queue. Left there, an old map event could end the next WaitForMap too
    // early.
    void Drain() {
        XSync(dpy_, False);
        while (XPending(dpy_)) {
            XEvent ev;
            XNextEvent(dpy_, &ev);
        }
    }

private:
    pid_t pid_ = -1;
    std::string display_;
    ::Display* dpy_ = nullptr;
};

struct Program {
    Program(std::string n, std::vector<std::string> exit, std::vector<std::string> mapped)
        : name(std::move(n)), exitArgs(std::move(exit)), mappedArgs(std::move(mapped)) {}
    std::string name;
    std::vector<std::string> exitArgs;    // ends once the window is shown
    std::vector<std::string> mappedArgs;  // keeps the window open
    // Holds the recorded successful runs; the warm-up runs are not in it.
    std::vector<double> ms;
    long maxRssKb = 0;
    // Counts failed warm-up runs too. One failure is enough for Measure to report an error instead
    // of figures.
    int failures = 0;
};

struct Setup {
    std::filesystem::path folder;
    // The complete environment of the children; nothing else is inherited from this process's
    // variables.
    std::vector<std::string> env;
    std::vector<Program> programs;
};

pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    return SpawnQuiet(args, &env);
}

std::optional<Setup> MakeSetup(const PrivateXvfb& x) {
    Setup s;
    s.folder = std::filesystem::temp_directory_path() / ("tovak-bench-startup-" + std::to_string(::getpid()));
    std::filesystem::create_directories(s.folder / "runtime");
    // The XDG rules ask for a runtime folder that its owner alone can access.
    std::filesystem::permissions(s.folder / "runtime", std::filesystem::perms::owner_all);
    // These streams are temporaries: each file is flushed and closed at the end of its statement,
    // before a program is started on it.
    std::ofstream(s.folder / "bench_hello.tvo", std::ios::binary) << HelloScript(true);
    std::ofstream(s.folder / "bench_hello_open.tvo", std::ios::binary) << HelloScript(false);
    std::ofstream(s.folder / "hello.tcl") << WishScript(true);
    std::ofstream(s.folder / "hello_open.tcl") << WishScript(false);

    // Variables set below are left out here, so that none appears twice. WAYLAND_DISPLAY is
    // dropped for good, which keeps the programs on the private X display.
    for (char** e = environ; *e; ++e) {
        std::string v = *e;
        std::string name = v.substr(0, v.find('='));
        if (name != "DISPLAY" && name != "QT_QPA_PLATFORM" && name != "WAYLAND_DISPLAY" && name != "TEMP" &&
            name != "XDG_RUNTIME_DIR")
            s.env.push_back(v);
    }
    s.env.push_back("DISPLAY=" + x.Name());
    s.env.push_back("QT_QPA_PLATFORM=xcb");
    s.env.push_back("TEMP=" + s.folder.string());
    s.env.push_back("XDG_RUNTIME_DIR=" + (s.folder / "runtime").string());

    const std::string dir = s.folder.string() + "/";
    // This entry must stay first: Measure takes programs[0] as the one the others are compared
    // with.
    s.programs.emplace_back("tovak", std::vector<std::string>{TOVAK_BIN, dir + "bench_hello.tvo"},
                            std::vector<std::string>{TOVAK_BIN, dir + "bench_hello_open.tvo"});
    s.programs.emplace_back("qt", std::vector<std::string>{BARE_QT_BIN}, std::vector<std::string>{BARE_QT_BIN, "--stay"});
    std::string wish = FindInPath("wish");
    if (!wish.empty())
        s.programs.emplace_back("wish", std::vector<std::string>{wish, dir + "hello.tcl"},
                                std::vector<std::string>{wish, dir + "hello_open.tcl"});
    return s;
}

double Min(std::vector<double> v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }

// Sorts its own copy, so the caller's run order is kept. 10, 20, 30, 40 gives (20 + 30) / 2 = 25;
// 5, 7, 9 gives 7.
double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

int Runs() {
    const char* v = std::getenv("TOVAK_STARTUP_RUNS");
    int n = v ? std::atoi(v) : 40;
    // atoi gives 0 for text that is no number, so "abc", "0" and "-5" all lead to 40.
    return n > 0 ? n : 40;
}

// One measured run; false when the program failed.
bool RunOnce(PrivateXvfb& x, const Setup& s, Program& p, bool toMapped, bool record) {
    // Taken before the spawn, so creating the process is part of the measured time.
    const Clock::time_point start = Clock::now();
    pid_t pid = Spawn(toMapped ? p.mappedArgs : p.exitArgs, s.env);
    if (pid < 0) return false;
    bool ok = true;
    double ms = 0;
    int status = 0;
    rusage usage{};
    if (toMapped) {
        ok = x.WaitForMap(start + std::chrono::seconds(20));
        // Read before the kill, so that ending the program does not count.
        ms = Ms(Clock::now() - start);
        ::kill(pid, SIGKILL);
        ::wait4(pid, &status, 0, &usage);
        x.Drain();
    } else {
        ::wait4(pid, &status, 0, &usage);
        ms = Ms(Clock::now() - start);
        // Death by a signal and a non-zero exit code both count as failures.
        ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        x.Drain();
    }
    if (!ok) {
        ++p.failures;
        return false;
    }
    if (record) p.ms.push_back(ms);
    return true;
}

// The program's peak memory in KB from one run to its end, started from a small process;
// 0 when it failed.
long PeakOfOneRun(PrivateXvfb& x, const Setup& s, const Program& p) {
    // The programs share this file name; each result is read before the next program runs.
    const std::string result = (s.folder / "peak").string();
    pid_t pid = Spawn(ThroughChildPeak(p.exitArgs, result), s.env);
    if (pid < 0) return 0;
    int status = 0;
    ::waitpid(pid, &status, 0);
    x.Drain();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ChildPeakKb(result) : 0;
}

void Measure(benchmark::State& state, bool toMapped) {
    PrivateXvfb x;
    if (!x.Running()) {
        state.SkipWithError("Xvfb could not be started");
        return;
    }
    std::optional<Setup> setup = MakeSetup(x);
    const int runs = Runs();
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        for (Program& p : setup->programs) {
            p.ms.clear();
            p.failures = 0;
            p.maxRssKb = 0;
            for (int w = 0; w < 2; ++w) RunOnce(x, *setup, p, toMapped, false);  // warm the caches
        }
        // Each round runs every program once, so a slow drift of the machine touches them alike.
        for (int r = 0; r < runs; ++r)
            for (Program& p : setup->programs) RunOnce(x, *setup, p, toMapped, true);
        if (!toMapped)
            for (Program& p : setup->programs) p.maxRssKb = PeakOfOneRun(x, *setup, p);
        // This is the time of the whole pass, warm-up and memory runs included. The figures per
        // program are in the counters.
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    // With an error code, a folder that cannot be removed does not throw and the results are still
    // reported.
    std::error_code ec;
    std::filesystem::remove_all(setup->folder, ec);

    for (const Program& p : setup->programs) {
        if (p.failures > 0) {
            state.SkipWithError((p.name + " failed to start or to end normally").c_str());
            return;
        }
        state.counters[p.name + "_min_ms"] = Min(p.ms);
        state.counters[p.name + "_median_ms"] = Median(p.ms);
        if (!toMapped) state.counters[p.name + "_peak_kb"] = static_cast<double>(p.maxRssKb);
    }
    const Program& tovak = setup->programs[0];
    // A ratio below 1 means that tovak was faster: 120 ms against 240 ms gives 0.5.
    for (size_t i = 1; i < setup->programs.size(); ++i) {
        const Program& peer = setup->programs[i];
        state.counters["tovak/" + peer.name + "_min"] = Min(tovak.ms) / Min(peer.ms);
        state.counters["tovak/" + peer.name + "_median"] = Median(tovak.ms) / Median(peer.ms);
        if (!toMapped && peer.name == "qt")
            state.counters["tovak/qt_peak"] = static_cast<double>(tovak.maxRssKb) / static_cast<double>(peer.maxRssKb);
    }
}

void BM_StartToExit(benchmark::State& state) { Measure(state, false); }
void BM_StartToMapped(benchmark::State& state) { Measure(state, true); }

// One iteration is enough, because Measure repeats the runs itself and supplies the time.
BENCHMARK(BM_StartToExit)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartToMapped)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
