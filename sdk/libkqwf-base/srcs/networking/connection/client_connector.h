#pragma once

#include "networking/connection/base_connection.h"

namespace kqwf {

// The client side of a connection: it connects and can connect again.
class IClientBaseConnector : public IBaseConnection {
public:
    // Whether the five-second timer survives a stop.
    virtual bool set_keep_timer(bool on) = 0;
    // Whether data queued while disconnected starts a connect.
    virtual bool set_reconnect(bool on) = 0;
};

class ITLSConnector : public IClientBaseConnector {};

class ITCPConnector : public IClientBaseConnector {};

} // namespace kqwf
