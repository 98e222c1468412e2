#pragma once

// Symbols exported from the OrvanCore shared library.
#define ORVANCORE_API __attribute__((visibility("default")))
