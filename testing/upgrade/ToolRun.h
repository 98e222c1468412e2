#pragma once

#include <map>
#include <string>
#include <vector>

namespace ovtest {

// Runs a program found on PATH with these arguments (argv[0] first), in that
// folder when one is given, and waits for it; its exit code, or -1 when it
// could not start or died by a signal.
int runTool(const std::vector<std::string>& argv, const std::string& folder = std::string());

// Builds "<folder>/<name>.msi" from a WiX source with wixl, run in that folder
// (File sources relative to it); false when wixl fails.
bool buildPackage(const std::string& folder, const std::string& name, const std::string& wxs);

// The product code of buildClientPackage's package.
extern const char kClientProductCode[];
// "<folder>/<name>.msi": the client's package with "Orvan" (6 bytes) at the
// install folder and "config/app.cfg" (3 bytes), written into folder first.
bool buildClientPackage(const std::string& folder, const std::string& name);

// "<folder>/<name>.msi": the client's package (the same product code) with
// these files, by path relative to the install folder ("Misc/Sound/msg.wav");
// their contents are written under "<folder>/<name>.files/" first.
bool buildClientPackage(const std::string& folder, const std::string& name,
                        const std::map<std::string, std::string>& files);

// Runs MSI SQL statements on a package with msibuild; false when one fails.
bool alterPackage(const std::string& package, const std::vector<std::string>& queries);

} // namespace ovtest
