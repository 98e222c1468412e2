#pragma once

#include <string>

// The version block of the running program: every executable carries one,
// built from the product version and internal name (app/ProgramVersion.cpp).
struct VersionBlock {
    const char* internalName;
    const char* productVersion;
};
extern const VersionBlock programVersionBlock;

// Reads the program's version block into the texts below (each cut to its
// field: 31 and 259 characters); false when it holds no version. Runs from a
// static initialiser before main.
bool readVersionResource();

// The program's version ("2.7.2"): the running version of every check and
// command line; empty when the block has none. UTF-8.
const std::string& productVersion();
// The program's internal name ("Orvan"): names the product folder. UTF-8.
const std::string& productInternalName();
