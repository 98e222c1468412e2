#pragma once

// Binding helpers that the storage classes share.

#include "core/base/SQlite3Statement.h"

#include <string>

namespace StorageSql {

// The text bound with its length, so that it may hold zero bytes.
inline void BindText(SQlite3Statement& statement, int index, const std::string& text)
{
    statement.bind_text(index, text.c_str(), static_cast<int>(text.size()));
}

} // namespace StorageSql
