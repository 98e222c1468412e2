#pragma once

// The kinds of work item.
enum WorkKind { kKnowledge = 0, kTask = 1, kDailyLog = 2 };
