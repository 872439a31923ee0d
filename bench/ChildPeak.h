// Peak memory of a program that the benchmark starts: through the small child_peak program,
// because a child forked from this process would count this process's memory as its own.
#pragma once

#include <fstream>
#include <string>
#include <vector>

// The arguments that run args through child_peak, which writes the peak to resultFile.
inline std::vector<std::string> ThroughChildPeak(const std::vector<std::string>& args, const std::string& resultFile) {
    std::vector<std::string> all = {CHILD_PEAK_BIN, resultFile};
    all.insert(all.end(), args.begin(), args.end());
    return all;
}

// The peak in KB that child_peak wrote, 0 when there is none.
inline long ChildPeakKb(const std::string& resultFile) {
    long kb = 0;
    std::ifstream(resultFile) >> kb;
    return kb;
}
