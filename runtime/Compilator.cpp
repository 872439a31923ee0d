#include "Compilator.h"

std::string Unquote(const std::string& text) { return text; }
