// Values and variables of the running script.
#pragma once

#include <string>

std::string Unquote(const std::string& text);
