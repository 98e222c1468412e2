#include "base/log/logger.h"

#include "base/log/console_appender.h"
#include "base/log/rolling_file_appender.h"

#include <map>
#include <memory>

namespace kqwf {
namespace log {
namespace {

// Outputs by logger name, and the root output. Filled at start-up, before
// other threads log; the console root exists from the first use.
struct Registry {
    std::map<std::string, std::shared_ptr<ILogAppender>> named;
    std::shared_ptr<ILogAppender> root = std::make_shared<ConsoleAppender>(LV_NOTSET);
};

Registry& registry()
{
    // Kept for the whole process, so that logging during exit still works.
    static Registry* const instance = new Registry;
    return *instance;
}

}  // namespace

ILogAppender* root_logger()
{
    return registry().root.get();
}

ILogAppender* get_logger(const char* name)
{
    Registry& r = registry();
    if (!r.root->is_file() || !name)
        return r.root.get();
    const auto found = r.named.find(name);
    return found != r.named.end() ? found->second.get() : r.root.get();
}

void set_root_console(int level)
{
    registry().root = std::make_shared<ConsoleAppender>(level);
}

void set_root_rolling(int level, const std::string& file, unsigned size_limit, unsigned files_kept)
{
    registry().root = std::make_shared<RollingFileAppender>(level, file, size_limit, files_kept);
}

void add_rolling_logger(const std::string& name, int level, const std::string& file,
                        unsigned size_limit, unsigned files_kept)
{
    Registry& r = registry();
    r.named.erase(name);
    r.named[name] = std::make_shared<RollingFileAppender>(level, file, size_limit, files_kept);
}

}  // namespace log
}  // namespace kqwf
