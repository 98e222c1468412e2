#pragma once

#include <string>

class IUpgradeEngine;

// The updater's entry point over its engine: the single-instance rule (a
// second updater ends at once with 0), Qt for the window and the tray, then
// the run. Returns the exit code.
int UpdaterMain(int argc, char** argv, IUpgradeEngine& engine, const std::string& lockPath);
