#pragma once

#include <string>
#include <vector>

namespace ovtest {

// The stand-in program (orvan-standin): records its arguments in
// "<its path>.args" and its user id in "<its path>.uid".
std::string standInProgram();
// A copy of it in folder under name; its path.
std::string installStandIn(const std::string& folder, const std::string& name);
// The content of a record file, waiting up to timeoutMs for it; "" when none came.
std::string waitForRecord(const std::string& file, int timeoutMs = 10000);
// Starts the program at path as a child that stays until it is ended, and
// returns its pid once it has recorded its start.
int startLingering(const std::string& path);
// Kills and reaps such children.
void endLingering(const std::vector<int>& pids);

} // namespace ovtest
