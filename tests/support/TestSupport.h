// Helpers shared by the tests.
#pragma once

#include "SysUtils.h"

#include <string>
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
