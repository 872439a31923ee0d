#include "AboutBadge.h"

// Not built yet: the window gets no badge.
void AddAboutBadge() {}
