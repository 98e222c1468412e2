#pragma once

#include "core/base/CoreExport.h"
#include "core/litework/LwRecords.h"

#include <string>
#include <vector>

// The daily-log templates of their stored JSON array text, in array order.
// Text that is not a JSON array gives none; a member of the wrong kind reads
// as empty or 0, and an element that is no object is skipped.
ORVANCORE_API std::vector<LWCORE::DAY_TPL_ITEM> ParseLogTemplates(const std::string& text);
