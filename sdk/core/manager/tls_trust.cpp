/*
 * Turns the C arguments into the process's TLS settings: nonzero verifies, null means no extra
 * file.
 */
#include "sdk/core/manager/tls_trust.h"

#include "networking/tls_settings/tls_settings.h"

void set_tls_trust(int verify_peer, const char* ca_file)
{
    kqwf::TlsVerifySettings settings;
    settings.verify_peer = verify_peer != 0;
    settings.ca_file = ca_file ? ca_file : "";
    kqwf::set_tls_verify_settings(settings);
}
