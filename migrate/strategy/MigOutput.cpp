/*
 * Writes texts to standard output exactly as given, so callers supply blanks themselves, and
 * flushes after each call so that nothing printed is lost if the process stops.
 */
#include "migrate/strategy/MigOutput.h"

#include "migrate/sql/MigSqlException.h"

#include <cstdio>

namespace MigOutput {

void print(const std::string& a, const std::string& b, const std::string& c, const std::string& d)
{
    std::fputs(a.c_str(), stdout);
    std::fputs(b.c_str(), stdout);
    std::fputs(c.c_str(), stdout);
    std::fputs(d.c_str(), stdout);
    std::fflush(stdout);
}

void printSqlError(const std::string& label, const MigSqlException& error, const std::string& where)
{
    print(label, error.errorMessage(), " ", where);
}

} // namespace MigOutput
