// The widget builders: 1,000 labels and 1,000 buttons with a few rows each, on one window.
#include "Compilator.h"
#include "Compilator11.h"
#include "Forms.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

struct TWidgetScript {
    TLineArray items;
    TLineArray objects;
};

// Each widget gets an entry in items and a START/END block in objects, tied together by name: "
// label@Label0" belongs to "OBJLABEL0 START". Numbering runs on across the kinds, so after 1,000
// labels the first button is Button1000.
TWidgetScript MakeWidgets(int labels, int buttons) {
    TWidgetScript s;
    s.items.push_back(" form@Form1");
    s.objects = {"OBJFORM1 START", "property title=Benchmark;", "OBJFORM1 END"};
    for (int i = 0; i < labels + buttons; ++i) {
        const bool label = i < labels;
        const std::string name = (label ? "Label" : "Button") + std::to_string(i);
        s.items.push_back(std::string(label ? " label@" : " button@") + name);
        std::string upper = name;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        s.objects.push_back("OBJ" + upper + " START");
        s.objects.push_back("property title=\"Widget " + std::to_string(i) + "\";");
        // Forty widgets to a row: number 1000 gets left (1000 % 40) * 20 = 0 and top (1000 / 40) *
        // 12 = 300.
        s.objects.push_back("property left=" + std::to_string((i % 40) * 20) + ";");
        s.objects.push_back("property top=" + std::to_string((i / 40) * 12) + ";");
        s.objects.push_back("property hint=$hint;");
        s.objects.push_back(label ? "property color.i=255;" : "event onclick=onclose;");
        s.objects.push_back("OBJ" + upper + " END");
    }
    return s;
}

void BM_BuildLabelsAndButtons(benchmark::State& state) {
    // The last argument 0 keeps a platform that the caller has already chosen.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::unique_ptr<TApplication> app;
    if (!Application) {
        app = std::make_unique<TApplication>();
        Application = app.get();
    }
    Application->Initialize();
    const TWidgetScript script = MakeWidgets(1000, 1000);
    // Every widget has a "hint=$hint" row, so the variable is loaded before the first CreateItems.
    LoadVariables({"var hint=\"A hint\";"}, 0, 0);
    for (auto _ : state) {
        state.PauseTiming();
        auto form = std::make_unique<TForm>(nullptr);
        // The widgets get their window-system side as on the host window of a run.
        form->HandleNeeded();
        SetHostForm(true, form.get());
        state.ResumeTiming();
        CreateItems(script.items, script.objects, false);
        benchmark::DoNotOptimize(form->ComponentCount());
        // Destroying the form and handling the events this leaves behind stay outside the measured
        // time.
        state.PauseTiming();
        form.reset();
        Application->ProcessMessages();
        state.ResumeTiming();
    }
    SetHostForm(false, nullptr);
    // 1,000 labels and 1,000 buttons per iteration.
    state.SetItemsProcessed(state.iterations() * 2000);
}
BENCHMARK(BM_BuildLabelsAndButtons)->Unit(benchmark::kMillisecond);

}  // namespace
