#pragma once

#include "core/client/tests/ClientTestSupport.h"

#include <memory>
#include <string>

namespace devtest {

constexpr int kWaitMs = 15000;
extern const char kPassword[];

// A client whose IM session checks the certificate against the service domain,
// as the product does; its messages wait replyWaitMs for the server's
// acknowledgement (0: the product's wait).
std::unique_ptr<clienttest::RecordingClient> StartClient(int replyWaitMs = 300);
// The result of one password login (after the earlier ones).
Orvan::ERROR_CODE SignIn(clienttest::RecordingClient& client, const std::string& mobile,
                         const std::string& password);

} // namespace devtest
