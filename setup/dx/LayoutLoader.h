#pragma once

#include <cstddef>

class dxWindowBase;

// Builds a window's control tree from a layout text (zero-terminated, parsed in
// place). False when it does not parse, its root is not Window, or containers
// nest deeper than the format allows; the window then keeps no controls of it.
bool LoadLayoutText(dxWindowBase& window, char* text, size_t size);
