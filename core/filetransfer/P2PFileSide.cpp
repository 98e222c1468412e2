/*
 * Turns every failed send or receive into a P2pNetException; m_out and m_in are reused for each
 * packet, so an answer does not outlive the next recv.
 */
#include "core/filetransfer/P2PFileSide.h"

namespace p2pfile {

P2PFileSide::P2PFileSide(P2PLink& link, const std::string& transId, int64_t totalSize, uint8_t direction)
    : m_link(link), m_counter(totalSize), m_transId(transId)
{
    m_link.setTimeout(kTimeoutSeconds);
    // Set once, as send changes only step, result and payload.
    m_out.direction = direction;
    m_out.transId = transId;
}

void P2PFileSide::send(uint16_t step, uint16_t result, const void* bytes, size_t count, const char* error)
{
    m_out.step = step;
    m_out.result = result;
    m_out.setPayload(bytes, count);
    if (!m_link.send(m_out))
        fail(error, kNetError);
}

void P2PFileSide::recv(const char* error)
{
    if (!recvOwn(m_link, m_transId, m_in))
        fail(error, kNetError);
}

void P2PFileSide::fail(const char* what, int myError)
{
    throw P2pNetException(what, m_link.lastError(), myError);
}

} // namespace p2pfile
