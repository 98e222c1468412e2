#pragma once

#include "core/base/CoreExport.h"

#include <string>

// Copy of a request or reply text fit for a log line: the values of secret
// fields (passwords and their digests, SMS codes, tokens) replaced by "***".
// Understands JSON members, also inside escaped JSON strings, and key=value
// pairs of query strings and forms.
ORVANCORE_API std::string MaskSecrets(const std::string& text);
