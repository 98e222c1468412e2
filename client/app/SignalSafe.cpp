/*
 * Builds text in fixed buffers, writes it out and starts a program through direct system calls, so
 * none of it needs the heap.
 */
#include "client/app/SignalSafe_p.h"

#include <cerrno>
#include <unistd.h>

SignalSafeText& SignalSafeText::append(const char* text)
{
    // The + 1 keeps room for the terminator: size stops at 4095.
    while (text && *text && size + 1 < kCapacity)
        data[size++] = *text++;
    data[size] = '\0';
    return *this;
}

SignalSafeText& SignalSafeText::appendNumber(long value)
{
    char digits[24];
    size_t n = 0;
    // Negating as unsigned also works for LONG_MIN, whose positive value does not fit in a long.
    unsigned long magnitude =
        value < 0 ? 0ul - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    // Digits come lowest first: -42 is gathered as "24-" and reversed below. The loop runs once
    // for 0, giving "0".
    do {
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0)
        digits[n++] = '-';
    char text[24];
    for (size_t i = 0; i < n; ++i)
        text[i] = digits[n - 1 - i];
    text[n] = '\0';
    return append(text);
}

void copySignalSafe(char* buffer, size_t capacity, const char* text)
{
    size_t i = 0;
    for (; text && text[i] && i + 1 < capacity; ++i)
        buffer[i] = text[i];
    if (capacity > 0)
        buffer[i] = '\0';
}

void writeSignalSafe(int fd, const char* text, size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, text, size);
        if (written < 0 && errno == EINTR)
            continue;
        // Any other error ends the loop with the rest unwritten.
        if (written <= 0)
            return;
        text += written;
        size -= static_cast<size_t>(written);
    }
}

pid_t spawnSignalSafe(const char* program, char* const argv[])
{
    // _Fork runs no fork handlers, so it is safe inside a signal handler.
    const pid_t pid = ::_Fork();
    // In the child, execv returns only on failure; _exit then leaves without running exit
    // handlers.
    if (pid == 0) {
        ::setsid();
        ::execv(program, argv);
        ::_exit(127);
    }
    return pid;
}
