#pragma once

#include "core/base/CoreExport.h"

#include <stdexcept>
#include <string>

// Raised by a local database after a fatal engine error set its damaged file
// aside (and restored the last backup where there is one); carries the error
// message. The threads that run many operations in turn catch it per operation.
class ORVANCORE_API ModuleDBFatalError : public std::runtime_error {
public:
    explicit ModuleDBFatalError(const std::string& message) : std::runtime_error(message) {}
};
