#pragma once

#include <json/value.h>

#include <functional>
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
    // Takes over what the file keeps: read gets it when it holds an object;
    // otherwise what current() makes is written, and the file holds that.
    void take(const std::function<void(const Json::Value&)>& read,
              const std::function<Json::Value()>& current) const;

    // A name that came from the network as a file name that stays in its folder
    // (hexadecimal), and back; false for a file name that HexName did not make.
    static std::string HexName(const std::string& name);
    static bool FromHexName(const std::string& fileName, std::string& name);

private:
    std::string m_path;
};

} // namespace ovtest
