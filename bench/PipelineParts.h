// What the pipeline benchmarks of both versions share: the native code is dropped
// instead of being run (RunNativeCode), and parts of the generated scripts.
#pragma once

#include <ostream>
#include <vector>

// A comment, the VAR section and the opening of the ITEMS section: the main window and
// `objects` buttons.
void WriteOpening(std::ostream& out, int objects);

// The object of button i with its member lines, comments and free text; after every
// tenth button also an object that no item creates.
void WriteButtonObject(std::ostream& out, int i);

// The median of the values and the range that holds the true median at 95% (from the
// order statistics around it); all zero when there are none.
struct TMedianRange {
    double median = 0, low = 0, high = 0;
};
TMedianRange MedianWithRange(std::vector<double> values);
