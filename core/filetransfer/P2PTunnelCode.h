#pragma once
// A tunnel creation's negative result code as the error that ends a transfer.
#include "core/filetransfer/P2PFileProtocol.h"

#include <cstddef>

namespace p2pfile {

// Ended by the own side's cancel, which has already recorded and answered it.
constexpr int kTunnelCancelled = -7;

struct TunnelCodeError {
    int code;
    const char* what;
    int myError;
};

// Throws the table's error for code (last error 200), or otherwise with -103.
[[noreturn]] void throwTunnelCode(int code, const TunnelCodeError* table, size_t count,
                                  const char* otherwise);

// The same, except that it returns for kTunnelCancelled: the cancel that
// stopped the creation has ended the transfer and told the peer.
template <size_t N> void throwTunnelCode(int code, const TunnelCodeError (&table)[N], const char* otherwise)
{
    if (code != kTunnelCancelled)
        throwTunnelCode(code, table, N, otherwise);
}

} // namespace p2pfile
