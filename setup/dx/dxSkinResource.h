#pragma once

#include <cstddef>

// A skin archive built into the program (orvan_dx_skin in CMake).
struct dxSkinResource {
    const unsigned char* data = nullptr;
    size_t size = 0;
};
