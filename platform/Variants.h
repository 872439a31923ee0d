// Variants: the conversions of a text value to other types, and their error.
#pragma once

#include "SysUtils.h"

#include <string>

TOVAK_EXCEPTION_CLASS(EVariantError, Exception)
TOVAK_EXCEPTION_CLASS(EVariantTypeCastError, EVariantError)

// Raises EVariantTypeCastError "Could not convert variant of type (from) into type (to)".
[[noreturn]] void VarCastError(const std::string& fromType, const std::string& toType);

// A text value as a truth value: "true" and "false" in any letter case, or a number
// (0 false, any other true). Anything else raises the cast error from "String" to
// "Boolean".
bool VarToBool(const std::string& text);
