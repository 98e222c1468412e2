#include "base/log/logger.h"

#include "base/log/console_appender.h"
#include "base/log/rolling_file_appender.h"

#include <map>
#include <memory>
#include <shared_mutex>
#include <vector>

namespace kqwf {
namespace log {
namespace {

// Outputs by logger name, and the root output. Lookups take the lock shared,
// replacements exclusive. The pointers handed out are used without the lock,
// so a replaced output is retired (its file closed) but never freed: it moves
// to `retired` for the rest of the process. Outputs are replaced only when an
// account is selected, a handful of times per run, so the list stays short.
struct Registry {
    std::shared_mutex lock;
    std::map<std::string, std::shared_ptr<BasicAppender>> named;
    std::shared_ptr<BasicAppender> root = std::make_shared<ConsoleAppender>(LV_NOTSET);
    std::vector<std::shared_ptr<BasicAppender>> retired;
};

Registry& registry()
{
    // Kept for the whole process, so that logging during exit still works.
    static Registry* const instance = new Registry;
    return *instance;
}

// Puts next in place of the root (name null) or of the named output, and
// retires the output it replaces.
void replace(const std::string* name, std::shared_ptr<BasicAppender> next)
{
    Registry& r = registry();
    {
        std::unique_lock<std::shared_mutex> guard(r.lock);
        std::shared_ptr<BasicAppender>& slot = name ? r.named[*name] : r.root;
        slot.swap(next);
        if (next)
            r.retired.push_back(next);
    }
    if (next)
        next->retire();
}

// The output for name, as get_logger hands it out; the caller holds the lock.
BasicAppender* find(Registry& r, const char* name)
{
    if (!r.root->is_file() || !name)
        return r.root.get();
    const auto found = r.named.find(name);
    return found != r.named.end() ? found->second.get() : r.root.get();
}

}  // namespace

ILogAppender* root_logger()
{
    Registry& r = registry();
    std::shared_lock<std::shared_mutex> guard(r.lock);
    return r.root.get();
}

ILogAppender* get_logger(const char* name)
{
    Registry& r = registry();
    std::shared_lock<std::shared_mutex> guard(r.lock);
    return find(r, name);
}

bool accepts(const char* name, int level)
{
    Registry& r = registry();
    std::shared_lock<std::shared_mutex> guard(r.lock);
    return find(r, name)->accepts(level);
}

void set_root_console(int level)
{
    replace(nullptr, std::make_shared<ConsoleAppender>(level));
}

void set_root_rolling(int level, const std::string& file, unsigned size_limit, unsigned files_kept)
{
    replace(nullptr, std::make_shared<RollingFileAppender>(level, file, size_limit, files_kept));
}

void add_rolling_logger(const std::string& name, int level, const std::string& file,
                        unsigned size_limit, unsigned files_kept)
{
    replace(&name, std::make_shared<RollingFileAppender>(level, file, size_limit, files_kept));
}

}  // namespace log
}  // namespace kqwf
