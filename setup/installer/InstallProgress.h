#pragma once

#include <cstdint>
#include <functional>

// The progress of one installation, fed with the package installer's
// progress records and turned into a percent of the package's bytes.
struct InstallProgress {
    bool enabled = false;
    bool forward = false;
    int64_t total = 0; // the package's file sizes together
    int64_t position = 0;
    // Receives each new percent (may exceed 100 or drop below 0).
    std::function<void(int percent)> onPercent;

    // A record "1: <kind> 2: <n> 3: <n> ..."; moves and reports as the
    // package installer's progress messages ask.
    void OnRecord(const char* text);
};

// The package installer's message handler over an InstallProgress: reads
// progress messages and answers every message with "continue".
int InstallProgressHandler(void* context, uint32_t messageType, const char* message);
