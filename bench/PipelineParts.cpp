#include "PipelineParts.h"

#include "HandOver.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

// The native code is dropped here instead of being run (set before main: a plain pointer).
namespace {
const TNativeCodeReceiver DropNativeCode =
    SetNativeCodeReceiver([](TNativeCode nativeCode) { benchmark::DoNotOptimize(nativeCode.lines.data()); });
}

// The ITEMS section stays open, so the caller can add items and must write its closing brace.
void WriteOpening(std::ostream& out, int objects) {
    out << "/*\r\n   Generated for the benchmark.\r\n*/\r\n";
    out << "$VAR {\r\n    var caption=\"Benchmark\";\r\n    sysvar __WIDGETSYSDISABLE__=true;\r\n}\r\n";
    out << "$ITEMS {\r\n    create form [MainWindow];\r\n";
    for (int i = 0; i < objects; ++i) out << "    create button [Button" << i << "];\r\n";
}

void WriteButtonObject(std::ostream& out, int i) {
    out << "    Button" << i << " {  the button number " << i << "\r\n";
    out << "        property title=\"Button " << i << "\";\r\n";
    // Fifty buttons fill a row: i = 123 gives left 230 and top 20.
    out << "        property left=" << (i % 50) * 10 << ";\r\n";
    out << "        property top=" << (i / 50) * 10 << ";\r\n";
    out << "        property width=80;\r\n        property height=24;\r\n";
    out << "        property hint=\"Press the button to close the window\"; free text\r\n";
    out << "        property showhint=true;\r\n        property visible=true;\r\n";
    out << "        * a framed note\r\n";
    out << "        event onclick=onclose;\r\n";
    out << "    }\r\n";
    if (i % 10 == 0) out << "    Unused" << i << " {\r\n        property title=\"x\";\r\n    }\r\n";
}

TMedianRange MedianWithRange(std::vector<double> values) {
    TMedianRange r;
    const size_t n = values.size();
    if (n == 0) return r;
    std::sort(values.begin(), values.end());
    r.median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    const size_t reach = static_cast<size_t>(0.98 * std::sqrt(static_cast<double>(n)) + 1);
    r.low = values[n / 2 > reach ? n / 2 - reach : 0];
    r.high = values[std::min(n - 1, n / 2 + reach)];
    return r;
}
