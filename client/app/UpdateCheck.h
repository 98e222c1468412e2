#pragma once

#include <string>

namespace Json {
class Value;
}

// The start-up update check: asks the management server (app.cfg's "cms_url",
// TLS under app.cfg's keys) for the newest version and hands over to the
// updater "ovupd" in the program folder.

// 0 no newer version (or the check failed), 1 a newer one, 2 a newer, critical one.
int checkForUpdate();
// The management-server URL: app.cfg's "cms_url" (empty when the file has none),
// the built-in default when the file is missing or does not parse.
std::string readCmsUrl();
// The request of the exchange (type 14000, subtype 1) with this device and version.
void buildUpdateRequest(Json::Value& request);
// Starts "ovupd -v <running version> -d <offered version>"; true when it started.
bool launchUpdater();
// "major.minor.patch" of the last successful check; empty before one.
const std::string& offeredVersion();
