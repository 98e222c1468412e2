#pragma once

#include "sdk/core/sdk_export.h"

// How the SDK's TLS clients (work server, chat server) check their peers from
// now on: verify_peer 0 turns the checks off; ca_file (PEM, may be null or
// empty) is trusted beside the system's store.
extern "C" OVSDK_API void set_tls_trust(int verify_peer, const char* ca_file);
