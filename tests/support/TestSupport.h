// Helpers shared by the tests.
#pragma once

#include "SysUtils.h"

#include <chrono>
#include <string>
#include <thread>
#include <vector>

// The message of the platform error that run raises, or "(no error)".
template <class F>
std::string ErrorMessageOf(F&& run) {
    try {
        run();
    } catch (const Exception& e) {
        return e.Message();
    }
    return "(no error)";
}

// A scratch folder under the system temp folder, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string& path() const { return path_; }
    // Writes a file (bytes as given) below the folder and returns its full path.
    std::string write(const std::string& relative, const std::string& content) const;

private:
    std::string path_;
};

// The whole file's bytes; empty when it cannot be read.
std::string FileBytes(const std::string& path);

// Waits until the condition holds, looking every 10 ms; false at the deadline.
template <class F>
bool WaitUntil(F condition, std::chrono::milliseconds deadline = std::chrono::seconds(20)) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// A run's standard error without the linker's information lines, which every version 1.1
// run writes: what is left is a warning, an error or another complaint.
std::string ErrorsBesidesLinkerInformation(const std::string& err);
