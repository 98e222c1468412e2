#pragma once

// Marks what OrvanSdk exports; everything else in the library stays hidden.
#define OVSDK_API __attribute__((visibility("default")))
