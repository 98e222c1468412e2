#pragma once

#include "core/client/BusinessMngr.h"

#include <cstdint>
#include <mutex>
#include <string>

namespace ov::litework {
class ILiteWorkModule;
}

// The work-item core as far as the client and the login need it: the work
// module published at start-up and the step after every authenticated login.
class ORVANCORE_API LwBusiness : public BusinessMngr {
public:
    // The work server, user and passport of the last login.
    struct LoginTarget {
        std::string host;
        int port = 0;
        uint32_t uid = 0;
        int logins = 0;
    };

    explicit LwBusiness(OrvanClient* client);
    ~LwBusiness() override;

    // The process-wide work module, published by the client's Init.
    static void PublishWorkModule(ov::litework::ILiteWorkModule* module);
    static ov::litework::ILiteWorkModule* PublishedWorkModule();

    // After every authenticated login; nothing without the work module.
    void InitWhenLogIn();
    LoginTarget LastLogin() const;

private:
    ov::litework::ILiteWorkModule* m_module = nullptr;
    mutable std::mutex m_mutex;
    LoginTarget m_login;
};
