// The about badge in the corner of the script window.
#pragma once

void AddAboutBadge();
