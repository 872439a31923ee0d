#include "PipelineParts.h"

#include "HandOver.h"

#include <benchmark/benchmark.h>

// The native code is dropped here instead of being run (set before main: a plain pointer).
namespace {
const TNativeCodeReceiver DropNativeCode =
    SetNativeCodeReceiver([](TNativeCode nativeCode) { benchmark::DoNotOptimize(nativeCode.lines.data()); });
}

void WriteOpening(std::ostream& out, int objects) {
    out << "/*\r\n   Generated for the benchmark.\r\n*/\r\n";
    out << "$VAR {\r\n    var caption=\"Benchmark\";\r\n    sysvar __WIDGETSYSDISABLE__=true;\r\n}\r\n";
    out << "$ITEMS {\r\n    create form [MainWindow];\r\n";
    for (int i = 0; i < objects; ++i) out << "    create button [Button" << i << "];\r\n";
}

void WriteButtonObject(std::ostream& out, int i) {
    out << "    Button" << i << " {  the button number " << i << "\r\n";
    out << "        property title=\"Button " << i << "\";\r\n";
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
