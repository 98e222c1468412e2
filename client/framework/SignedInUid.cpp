/*
 * Forwards the request for the user's id to one process-wide registered function.
 */
#include "client/framework/SignedInUid.h"

namespace {

uint32_t (*g_reader)() = nullptr;

} // namespace

uint32_t signedInUid()
{
    return g_reader ? g_reader() : 0;
}

void setSignedInUidReader(uint32_t (*reader)())
{
    g_reader = reader;
}
