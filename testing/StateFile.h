#pragma once

#include <json/value.h>

#include <string>

namespace ovtest {

// The state a fake server keeps across its restarts, as one JSON file that is
// replaced whole (written beside it, then renamed), so that a server killed at
// any moment leaves the old state or the new one.
class StateFile {
public:
    // No path: nothing is read or written.
    explicit StateFile(std::string path = std::string());

    bool enabled() const { return !m_path.empty(); }
    // The value kept; null when there is none or it does not parse.
    Json::Value load() const;
    // False when it could not be written.
    bool save(const Json::Value& value) const;

private:
    std::string m_path;
};

} // namespace ovtest
