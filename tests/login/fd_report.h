// Starting the descriptor-reporting stand-in browser (fd_report.cpp) and reading its report.
#pragma once

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/block_on.h"

namespace mirevox::testing {

inline const std::filesystem::path kFdReportProgram = MIREVOX_FD_REPORT_PROGRAM;

struct FdReport {
    int pid = 0;
    std::vector<std::string> lines;  // "<number> <target>", one per descriptor
    std::vector<int> numbers() const {
        std::vector<int> out;
        for (const auto& l : lines) out.push_back(std::stoi(l));
        return out;
    }
};

// The report the program writes to `file`, once it is there (bounded wait).
inline std::optional<FdReport> read_fd_report(const std::filesystem::path& file) {
    if (!wait_until([&] { return std::filesystem::exists(file); })) return std::nullopt;
    std::ifstream in(file);
    FdReport report;
    std::string line;
    if (!std::getline(in, line)) return std::nullopt;
    report.pid = std::stoi(line);
    while (std::getline(in, line))
        if (!line.empty()) report.lines.push_back(line);
    return report;
}

}  // namespace mirevox::testing
