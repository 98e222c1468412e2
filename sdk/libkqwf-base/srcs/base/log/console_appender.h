#pragma once

#include "base/log/basic_appender.h"

namespace kqwf {
namespace log {

// Writes every line to standard output and flushes it.
class ConsoleAppender : public BasicAppender {
public:
    explicit ConsoleAppender(int level);
    bool is_file() const override { return false; }

private:
    void write_line(const char* header, const char* format, va_list args) override;
};

}  // namespace log
}  // namespace kqwf
