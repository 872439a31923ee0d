/*
 * Reads one pixel at a time through a connection opened just for that read, and polls until the
 * colour fits. No connection is kept between reads, so each one stands alone.
 */
#include "XPixels.h"

#include <chrono>
#include <cstdlib>
#include <thread>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

std::optional<uint32_t> WindowPixel(const std::string& display, unsigned long window, int x, int y) {
    Display* dpy = XOpenDisplay(display.c_str());
    if (!dpy) return std::nullopt;
    std::optional<uint32_t> result;
    if (XImage* image = XGetImage(dpy, window, x, y, 1, 1, AllPlanes, ZPixmap)) {
        // The mask drops whatever lies above the 24 colour bits, so that values compare as
        // 0xRRGGBB.
        result = static_cast<uint32_t>(XGetPixel(image, 0, 0) & 0xFFFFFF);
        XDestroyImage(image);
    }
    XCloseDisplay(dpy);
    return result;
}

namespace {
bool Close(uint32_t a, uint32_t b, int tolerance) {
    // The channels are judged one by one: with tolerance 2, 0x102030 matches 0x12202E but not
    // 0x132030.
    for (int shift : {0, 8, 16})
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance) return false;
    return true;
}
}  // namespace

bool WaitForWindowPixel(const std::string& display, unsigned long window, int x, int y, uint32_t rgb, uint32_t& seen,
                        int tolerance, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // At least one read is made even with a timeout of 0. If no read succeeds, seen keeps the
    // caller's value.
    do {
        if (auto p = WindowPixel(display, window, x, y)) {
            seen = *p;
            if (Close(*p, rgb, tolerance)) return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}
