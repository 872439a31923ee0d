// Runtime entry: the native-code section driver.
#pragma once

#include "LineArray.h"

class TForm;

void RunNativeCode(TLineArray nativeCode);
bool HasFormItem(const TLineArray& nativeCode, int first, int last);
void SetHostForm(bool hostMode, TForm* form);
std::string GetObjectPath();
