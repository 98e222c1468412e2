#pragma once

#include "core/base/ISQlite3ErrorHandler.h"

#include <string>
#include <vector>

// Test double of the storage modules' error handler: records every report and,
// like them, treats codes 11, 15, 18, 21 and 26 as fatal (report callback,
// then the message thrown as a C string).
class SqliteErrorRecorder : public ISQlite3ErrorHandler {
public:
    struct Call {
        int code;
        sqlite3* db;
        std::string tag; // the format filled with its arguments
    };

    void OnError(int code, sqlite3* db, const char* format, ...) override;

    std::vector<std::string> tags() const;
    std::vector<int> codes() const;

    std::vector<Call> calls;
    std::string lastMessage;
};
