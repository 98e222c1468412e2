/*
 * Splits a log file's text into lines and looks for one line that holds several pieces of text, in
 * whatever order they stand.
 */
#include "testing/LogReader.h"

#include "testing/TempDir.h"

namespace ovtest {

std::vector<std::string> readLogLines(const std::string& path)
{
    const std::string text = readFile(path);
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // A last line without a line feed still counts, and empty lines are kept, but a line feed
        // at the very end adds no further line.
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

bool logHasLine(const std::vector<std::string>& lines, const std::vector<std::string>& pieces)
{
    for (const auto& line : lines) {
        // With no pieces given, the first line matches.
        bool all = true;
        for (const auto& p : pieces)
            all = all && line.find(p) != std::string::npos;
        if (all)
            return true;
    }
    return false;
}

}  // namespace ovtest
