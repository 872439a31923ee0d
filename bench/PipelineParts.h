// What the pipeline benchmarks of both versions share: the native code is dropped
// instead of being run (RunNativeCode), and parts of the generated scripts.
#pragma once

#include <ostream>

// A comment, the VAR section and the opening of the ITEMS section: the main window and
// `objects` buttons.
void WriteOpening(std::ostream& out, int objects);

// The object of button i with its member lines, comments and free text; after every
// tenth button also an object that no item creates.
void WriteButtonObject(std::ostream& out, int i);
