/*
 * Changes environment variables and notes each old value first, in a list that the destructor
 * replays backwards.
 */
#include "testing/ScopedEnv.h"

#include <cstdlib>

namespace ovtest {

ScopedEnv::~ScopedEnv()
{
    // A name changed twice has two entries: with 1 replaced by 2 and then 3, going backwards
    // restores 2 and then 1.
    for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
        if (it->second.first)
            ::setenv(it->first.c_str(), it->second.second.c_str(), 1);
        else
            ::unsetenv(it->first.c_str());
    }
}

void ScopedEnv::remember(const std::string& name)
{
    const char* old = std::getenv(name.c_str());
    m_saved.push_back({name, {old != nullptr, old ? old : ""}});
}

void ScopedEnv::set(const std::string& name, const std::string& value)
{
    remember(name);
    ::setenv(name.c_str(), value.c_str(), 1);
}

void ScopedEnv::unset(const std::string& name)
{
    remember(name);
    ::unsetenv(name.c_str());
}

} // namespace ovtest
