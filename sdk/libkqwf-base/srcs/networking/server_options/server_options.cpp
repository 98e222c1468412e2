/*
 * Fills the fixed-size text fields of the server and proxy settings. All text passes through one
 * helper that cuts what does not fit and stores null as an empty string; ports are stored
 * unchecked.
 */
#include "networking/server_options/server_options.h"

#include <cstring>

namespace kqwf {
namespace {

// Copies at most size - 1 characters and always terminates.
template <size_t N> void copy_cut(char (&field)[N], const char* text)
{
    size_t n = text ? std::strlen(text) : 0;
    // For a 50-byte field, a text of 60 characters is cut to 49 and the terminator goes to index
    // 49.
    if (n > N - 1) {
        n = N - 1;
    }
    std::memcpy(field, text ? text : "", n);
    field[n] = '\0';
}

} // namespace

ServerAddress::ServerAddress() : host{}, port(0) {}

ServerAddress::ServerAddress(const ServerAddress& other) : host{}, port(other.port)
{
    copy_cut(host, other.host);
}

void ServerAddress::set(const char* host_text, int port_number)
{
    copy_cut(host, host_text);
    port = port_number;
}

// The address member's own constructor gives it an empty host and port 0.
ProxyInfo::ProxyInfo() : enabled(false), type(5), user{}, password{} {}

void ProxyInfo::set(const char* host_text, int port_number, int proxy_type, const char* user_text,
                    const char* password_text)
{
    enabled = true;
    address.set(host_text, port_number);
    type = proxy_type == 4 ? 4 : 5;
    copy_cut(user, user_text);
    copy_cut(password, password_text);
}

ServerOptions::ServerOptions(const char* host_text, int port_number)
{
    server.set(host_text, port_number);
}

} // namespace kqwf
