#include "xcanvas.h"

void CanvasExecute(TForm* form, const std::string& command) {}
