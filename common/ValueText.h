// Value texts shared by the toolchain, the runtime and the canvas.
#pragma once

#include <string>

// The text without its first and last character; empty for texts shorter than two.
std::string Unquote(const std::string& text);
