// Reading back the pixels of a window on an X server.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// 0xRRGGBB of a pixel of the window's client area; none when it cannot be read.
std::optional<uint32_t> WindowPixel(const std::string& display, unsigned long window, int x, int y);
// Waits until the pixel is within tolerance of the colour in each channel (painting
// follows the mapping of the window); seen holds the last colour read.
bool WaitForWindowPixel(const std::string& display, unsigned long window, int x, int y, uint32_t rgb, uint32_t& seen,
                        int tolerance = 0, int timeoutMs = 10000);
