/*
 * Reads a text as a truth value, trying it as a number before the two words, so "0.0" is false and
 * "2" true.
 */
#include "Variants.h"

void VarCastError(const std::string& fromType, const std::string& toType) {
    throw EVariantTypeCastError(Format("Could not convert variant of type (%s) into type (%s)", {fromType, toType}));
}

bool VarToBool(const std::string& text) {
    double number = 0;
    if (TryStrToFloat(text, number)) return number != 0;
    if (SameText(text, "true")) return true;
    if (SameText(text, "false")) return false;
    VarCastError("String", "Boolean");
}
