#pragma once

#include <cstddef>
#include <cstdint>

namespace kqwf {

// Plain IPv4 socket helpers with their own time-outs. -1 means no socket.

uint32_t swap_bytes32(uint32_t value);

// A socket of type (SOCK_STREAM or SOCK_DGRAM), or -1.
int create_socket(int type);
// Closes a socket greater than 0.
void close_socket(int socket);
// Shuts one direction (SHUT_RD, SHUT_WR, SHUT_RDWR) of a socket greater than 0.
void shutdown_socket(int socket, int how);
bool set_nonblocking(int socket, bool on);
bool set_reuse_addr(int socket, bool on);
// Lingering with a time-out of 0 (an abortive close) when on and seconds is
// not 0; set_linger(s, true, 0) and set_linger(s, false, n) switch it off.
bool set_linger(int socket, bool on, int seconds);

// Starts a TCP connection without blocking: 0 connected, 1 in progress, -1
// failed (a failed connect closes the socket).
int connect_nonblocking(int socket, const char* host, uint16_t port);
bool wait_readable(int socket, int timeout_ms);
bool wait_writable(int socket, int timeout_ms);
// After connect_nonblocking: 0 connected, 1 still connecting, -1 failed.
int wait_connected(int socket, int timeout_ms);

// A TCP socket bound to address (any when null) and port and listening; -1
// (socket closed) on failure.
int bind_tcp_socket(const char* address, uint16_t port);

// Receives exactly length bytes unless the time-out passes or the peer stops;
// returns the bytes received. closed tells whether the peer closed or failed.
// A timeout_s below 5 means 10 seconds.
size_t recv_with_timeout(int socket, void* buffer, size_t length, bool* closed, int timeout_s);
// Sends all length bytes; false when the time-out passes or sending fails.
bool send_with_timeout(int socket, const void* buffer, size_t length, int timeout_s);

// The time-out in milliseconds that the two calls above use.
int socket_timeout_ms(int timeout_s);
// The same calls with the time-out in milliseconds.
size_t recv_with_timeout_ms(int socket, void* buffer, size_t length, bool* closed, int timeout_ms);
bool send_with_timeout_ms(int socket, const void* buffer, size_t length, int timeout_ms);

}  // namespace kqwf
