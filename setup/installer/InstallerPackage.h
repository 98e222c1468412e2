#pragma once

#include <cstddef>

// The client's install package that the installer carries, built at build time.
struct EmbeddedPackage {
    const unsigned char* data = nullptr;
    size_t size = 0;
};

EmbeddedPackage InstallerPackage();
