#pragma once

#include <QString>

#include <ostream>

// QString values in failure messages as text (GoogleTest looks for PrintTo
// beside QString, in the global namespace).
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}
