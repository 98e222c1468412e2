#pragma once

#include <string>
#include <utility>
#include <vector>

namespace ovtest {

// Sets or clears environment variables and puts the old values back when it goes.
class ScopedEnv {
public:
    ScopedEnv() = default;
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

    void set(const std::string& name, const std::string& value);
    void unset(const std::string& name);

private:
    void remember(const std::string& name);

    // name, had a value, old value
    std::vector<std::pair<std::string, std::pair<bool, std::string>>> m_saved;
};

} // namespace ovtest
