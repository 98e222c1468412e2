#pragma once

// Symbols exported from the RichCore shared library.
#define RICHCORE_API __attribute__((visibility("default")))
