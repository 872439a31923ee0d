#include "ValueText.h"

std::string Unquote(const std::string& text) {
    if (text.size() < 2) return std::string();
    return text.substr(1, text.size() - 2);
}
