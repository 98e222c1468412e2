#pragma once

#include <cstddef>
#include <sys/types.h>

// Helpers that a fatal-signal handler may call: no allocation, no locks.

// A bounded text built in place; what does not fit is dropped.
struct SignalSafeText {
    static const size_t kCapacity = 4096;
    char data[kCapacity] = {};
    size_t size = 0;

    SignalSafeText& append(const char* text);
    SignalSafeText& appendNumber(long value);
};

// Copies text into buffer (capacity bytes, always terminated).
void copySignalSafe(char* buffer, size_t capacity, const char* text);

// Writes the whole text to the file descriptor.
void writeSignalSafe(int fd, const char* text, size_t size);

// Starts the program with the argument vector (null-terminated, argv[0] the
// program) in a new session and does not wait for it; -1 when it cannot fork.
pid_t spawnSignalSafe(const char* program, char* const argv[]);
