/*
 * Looks a failure code up in the caller's table and throws the first match, or the fallback with
 * kNetError.
 */
#include "core/filetransfer/P2PTunnelCode.h"

namespace p2pfile {

void throwTunnelCode(int code, const TunnelCodeError* table, size_t count, const char* otherwise)
{
    for (size_t i = 0; i < count; ++i)
        if (table[i].code == code)
            throw P2pNetException(table[i].what, 200, table[i].myError);
    throw P2pNetException(otherwise, 200, kNetError);
}

} // namespace p2pfile
