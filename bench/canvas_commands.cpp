// Canvas commands: 20,000 commands of a mix of words through CanvasExecute against the same
// figures drawn by raw QPainter calls on an image of the surface's size, in one run; and
// whole runs of the tovak program (offscreen) on scripts of 20 to 40,000 commands.
#include "ExtCtrls.h"
#include "Forms.h"
#include "SysUtils.h"
#include "xcanvas.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPolygon>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// posix_spawn gets this environment, so the started program sees the QT_QPA_PLATFORM that the
// benchmark sets.
extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int W = 640, H = 480;
constexpr int Commands = 20000;

// Kinds stands last and so equals the number of kinds, 10. Mix takes n % Kinds, which gives 2,000
// commands of each kind and puts a LineTo right after every Line.
enum Kind { Ellipse, Rectangle, Rect, Line, LineTo, Text, Pixel, Polygon, PenColor, BrushColor, Kinds };

// One step of the mix in two forms: the text for CanvasExecute and the numbers for PaintMix. a[0],
// a[1] hold the first corner, a[2], a[3] the opposite one and a[4] a colour; both forms must
// describe the same figure.
struct Command {
    Kind kind;
    int a[6];
    std::string text;  // the canvas command
};

// The same pseudo-random mix for both sides.
const std::vector<Command>& Mix() {
    static const std::vector<Command> mix = [] {
        std::mt19937 rng(14);
        std::uniform_int_distribution<int> px(0, W - 1), py(0, H - 1), size(4, 80), colour(0, 0xFFFFFF);
        std::vector<Command> v(Commands);
        for (int n = 0; n < Commands; ++n) {
            Command& c = v[size_t(n)];
            c.kind = static_cast<Kind>(n % Kinds);
            // The declarators are evaluated left to right, so the random numbers are drawn in a
            // fixed order and the mix is the same in each run.
            const int x = px(rng), y = py(rng), w = size(rng), h = size(rng);
            c.a[0] = x;
            c.a[1] = y;
            c.a[2] = x + w;
            c.a[3] = y + h;
            c.a[4] = colour(rng);
            const std::string box = std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(x + w) + "," +
                                    std::to_string(y + h);
            switch (c.kind) {
                case Ellipse: c.text = "new ellipse (" + box + ");"; break;
                case Rectangle: c.text = "new rectangle (" + box + ");"; break;
                // This word takes a width and a height where rectangle takes the second corner: x
                // = 10 and w = 30 give 30 here but 40 in box. PaintMix draws both the same way.
                case Rect: c.text = "new rect (" + std::to_string(x) + "," + std::to_string(y) + "," +
                                    std::to_string(w) + "," + std::to_string(h) + ");";
                    break;
                case Line: c.text = "new line (" + box + ");"; break;
                case LineTo: c.text = "new lineto (" + std::to_string(x) + "," + std::to_string(y) + ");"; break;
                case Text: c.text = "new text (" + std::to_string(x) + "," + std::to_string(y) + ",'Hello');"; break;
                case Pixel: c.text = "new pixel (" + std::to_string(x) + "," + std::to_string(y) + "," +
                                     std::to_string(c.a[4]) + ");";
                    break;
                case Polygon: c.text = "new polygon (" + box + ");"; break;
                case PenColor: c.text = "set pen.color=" + std::to_string(c.a[4]) + ";"; break;
                case BrushColor: c.text = "set brush.color.i=" + std::to_string(c.a[4]) + ";"; break;
                case Kinds: break;
            }
        }
        return v;
    }();
    return mix;
}

// The lowest byte is red: 0x102030 gives red 0x30, green 0x20 and blue 0x10.
QColor ToColor(int bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

// The mix drawn by raw QPainter calls: the same figures, pen and brush changes.
void PaintMix(QImage& image) {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    QPen pen(QColor(0, 0, 0), 1, Qt::SolidLine, Qt::FlatCap);
    p.setPen(pen);
    p.setBrush(QColor(255, 255, 255));
    QFont font("MS Sans Serif");
    font.setPixelSize(11);
    font.setStyleStrategy(QFont::NoAntialias);
    p.setFont(font);
    const int ascent = p.fontMetrics().ascent();
    // The position that a LineTo starts from. Line, LineTo and Text move it; the other kinds leave
    // it alone.
    QPoint at(0, 0);
    for (const Command& c : Mix()) {
        const int* a = c.a;
        switch (c.kind) {
            // The width and height are one less than the box, because a one-pixel outline adds a
            // pixel: a box from 10 to 50 covers 10 to 49.
            case Ellipse: p.drawEllipse(QRect(a[0], a[1], a[2] - a[0] - 1, a[3] - a[1] - 1)); break;
            case Rectangle: p.drawRect(a[0], a[1], a[2] - a[0] - 1, a[3] - a[1] - 1); break;
            case Rect: p.drawRect(a[0], a[1], a[2] - a[0] - 1, a[3] - a[1] - 1); break;
            case Line:
                p.drawLine(a[0], a[1], a[2], a[3]);
                at = QPoint(a[2], a[3]);
                break;
            case LineTo:
                p.drawLine(at, QPoint(a[0], a[1]));
                at = QPoint(a[0], a[1]);
                break;
            case Text:
                p.drawText(a[0], a[1] + ascent, "Hello");
                // After a text the position is at its right end, but at the top and not at the
                // baseline: a[1] without the ascent.
                at = QPoint(a[0] + p.fontMetrics().horizontalAdvance("Hello"), a[1]);
                break;
            // The pixel goes straight into the image, past the painter. Mix keeps x below 640 and
            // y below 480, so it is inside.
            case Pixel: image.setPixel(a[0], a[1], ToColor(a[4]).rgb()); break;
            case Polygon: {
                // The points that the point-list rule makes of four numbers.
                const QPoint points[] = {{a[0], a[1]}, {a[0], a[1]}, {a[2], a[1]}, {a[2], a[3]}};
                // The first point appears twice, so the figure is a triangle: 10,20,50,60 gives
                // (10,20), (10,20), (50,20), (50,60).
                p.drawPolygon(points, 4);
                break;
            }
            case PenColor:
                pen.setColor(ToColor(a[4]));
                p.setPen(pen);
                break;
            case BrushColor: p.setBrush(ToColor(a[4])); break;
            case Kinds: break;
        }
    }
}

void EnsureApplication() {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The static pointer owns the application for the rest of the process, and Application refers
    // to it. An application that exists already is used instead.
    static std::unique_ptr<TApplication> app;
    if (!Application) {
        app = std::make_unique<TApplication>();
        Application = app.get();
    }
    Application->Initialize();
}

// Both sides in each iteration: the canvas on a new workspace of 640 x 480, the raw
// painter on an image of that size. Reports the time per command of each and their ratio.
void BM_CanvasCommands20kAgainstQPainter(benchmark::State& state) {
    EnsureApplication();
    const std::vector<Command>& mix = Mix();
    // The two sums are kept apart from the benchmark's own clock, which covers both sides
    // together.
    double canvasSeconds = 0, painterSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ResetCanvasState();
        auto form = std::make_unique<TForm>(nullptr);
        form->SetBounds(0, 0, W, H);
        CanvasExecute(form.get(), "new workspace;");
        GetCurrentCanvas()->SetAlign(alNone);
        GetCurrentCanvas()->SetBounds(0, 0, W, H);
        GetCurrentCanvas()->Canvas();  // the bitmap exists before the clock runs, as the image does
        QImage image(W, H, QImage::Format_RGB32);
        // A new QImage has undefined pixels, so it is filled before use.
        image.fill(Qt::white);
        state.ResumeTiming();

        auto t0 = std::chrono::steady_clock::now();
        // The canvas gets text and the painter gets ready numbers, so the ratio includes the cost
        // of reading the commands.
        for (const Command& c : mix) CanvasExecute(form.get(), c.text);
        auto t1 = std::chrono::steady_clock::now();
        PaintMix(image);
        auto t2 = std::chrono::steady_clock::now();
        canvasSeconds += std::chrono::duration<double>(t1 - t0).count();
        painterSeconds += std::chrono::duration<double>(t2 - t1).count();
        benchmark::DoNotOptimize(image.bits());

        // Taking the form down is not timed. The form is still alive during the reset, and
        // messages are processed once it is gone.
        state.PauseTiming();
        ResetCanvasState();
        form.reset();
        Application->ProcessMessages();
        state.ResumeTiming();
    }
    // Five iterations give 100,000 commands; 0.05 s in total would then be 500 ns per command.
    const double n = double(state.iterations()) * Commands;
    state.counters["canvas_ns_per_cmd"] = canvasSeconds / n * 1e9;
    state.counters["qpainter_ns_per_cmd"] = painterSeconds / n * 1e9;
    state.counters["ratio"] = painterSeconds > 0 ? canvasSeconds / painterSeconds : 0;
    state.SetItemsProcessed(int64_t(n));
}
BENCHMARK(BM_CanvasCommands20kAgainstQPainter)->Unit(benchmark::kMillisecond)->Iterations(5);

// ---- whole runs ----

const std::string& Program() {
    static const std::string program = [] {
        // TOVAK_BIN wins. Otherwise the path is found from this executable: /build/bench/x leads
        // to /build/bin/tovak. The first answer is kept for the process.
        if (const char* bin = std::getenv("TOVAK_BIN")) return std::string(bin);
        return (fs::canonical("/proc/self/exe").parent_path().parent_path() / "bin" / "tovak").string();
    }();
    return program;
}

// A script whose CODE section draws `count` commands of the mix on a workspace, then closes.
std::string WriteScript(const fs::path& folder, int count) {
    const fs::path path = folder / ("draw" + std::to_string(count) + ".tvo");
    std::ofstream out(path, std::ios::binary);
    out << "#PROJECT kind=TVK_SCRIPT; version=\"1.1\"\r\nscript D;\r\n$VAR {\r\n}\r\n"
           "$ITEMS {\r\ncreate form [Form1];\r\n}\r\n$OBJECTS {\r\nForm1 {\r\nproperty width=640;\r\n"
           "property height=480;\r\n}\r\n}\r\n$CODE {\r\ndraw new workspace;\r\n";
    const std::vector<Command>& mix = Mix();
    // The mix has 20,000 commands, so a count of 40,000 goes through it twice.
    for (int n = 0; n < count; ++n) out << "draw " << mix[size_t(n) % mix.size()].text << "\r\n";
    out << "stopexecute;\r\n}\r\n!script;\r\n";
    return path.string();
}

struct RunTime {
    double wall = -1;  // negative when the program did not end with 0
    double cpu = 0;    // the child's user and system time
};

RunTime RunProgram(const std::string& script) {
    std::vector<char*> argv = {const_cast<char*>(Program().c_str()), const_cast<char*>(script.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Output goes to /dev/null, so the speed of a terminal does not enter the times.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    const bool spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    RunTime t;
    if (!spawned) return t;
    int status = 0;
    struct rusage ru {};
    // A signal can interrupt the wait, which is then repeated. wait4 gives the usage of this one
    // child, so earlier runs do not add to it.
    while (::wait4(pid, &status, 0, &ru) < 0 && errno == EINTR) {
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) t.wall = seconds;
    t.cpu = double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) + double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) * 1e-6;
    return t;
}

// Takes the list by value, so sorting leaves the caller's order alone. It needs at least one
// element; of seven the fourth is returned.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Median run times of scripts of 20, 2,000, 20,000 and 40,000 commands: the 20,000-command
// run above the 20-command one (wall clock), and the processor time per command of the two
// larger steps (equal when the cost is linear in the count; processor time, because the
// wall clock of a busy machine varies more than the steps).
void BM_CanvasScriptThroughTheProgram(benchmark::State& state) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The process id keeps two benchmark runs at the same time out of each other's folder.
    const fs::path folder = fs::temp_directory_path() / ("tovak_canvas_bench." + std::to_string(::getpid()));
    fs::create_directories(folder);
    const int counts[] = {20, 2000, 20000, 40000};
    std::vector<std::string> scripts;
    for (int count : counts) scripts.push_back(WriteScript(folder, count));
    std::vector<std::vector<double>> wall(std::size(counts)), cpu(std::size(counts));
    for (auto _ : state) {
        // Each iteration runs every size once, so a slow spell of the machine falls on all of them
        // and not on one.
        for (size_t i = 0; i < scripts.size(); ++i) {
            const RunTime t = RunProgram(scripts[i]);
            if (t.wall < 0) {
                state.SkipWithError("the program did not end with exit code 0");
                fs::remove_all(folder);
                return;
            }
            wall[i].push_back(t.wall);
            cpu[i].push_back(t.cpu);
        }
    }
    fs::remove_all(folder);
    state.counters["ms_20"] = Median(wall[0]) * 1e3;
    state.counters["ms_20000"] = Median(wall[2]) * 1e3;
    state.counters["ms_20000_above_20"] = (Median(wall[2]) - Median(wall[0])) * 1e3;
    // Subtracting a smaller run removes the start-up cost they share. The divisor is the
    // difference in commands, 20,000 - 2,000 = 18,000: 0.09 s more would be 5 us per command.
    state.counters["cpu_us_per_cmd_2k_to_20k"] = (Median(cpu[2]) - Median(cpu[1])) / 18000 * 1e6;
    state.counters["cpu_us_per_cmd_20k_to_40k"] = (Median(cpu[3]) - Median(cpu[2])) / 20000 * 1e6;
}
BENCHMARK(BM_CanvasScriptThroughTheProgram)->Unit(benchmark::kMillisecond)->Iterations(7);

}  // namespace
