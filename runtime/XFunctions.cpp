#include "XFunctions.h"

// Not built yet: every function gives the empty text.
TFunctionResult EvalFunction(const std::string& text) { return TFunctionResult{}; }
