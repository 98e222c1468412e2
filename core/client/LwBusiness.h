#pragma once

#include "core/client/BusinessMngr.h"

#include <atomic>
#include <condition_variable>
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

    // The process-wide work module, published by the client's Init; the
    // core's reads of lw.db3 take its cache lock.
    static void PublishWorkModule(ov::litework::ILiteWorkModule* module);
    static ov::litework::ILiteWorkModule* PublishedWorkModule();

    // After every authenticated login; without the work module it only
    // reports the initialisation failed.
    void InitWhenLogIn();
    LoginTarget LastLogin() const;

    // True once a login initialisation has completed; it stays so.
    bool hasInited() const;
    // True when the last login initialisation ended without completing (no
    // work module), until one completes.
    bool initFailed() const;
    // Waits once, at most 5 ms, for a login initialisation to end; callers
    // test hasInited and initFailed themselves.
    void waitInited();

private:
    void endInit(int state);

    ov::litework::ILiteWorkModule* m_module = nullptr;
    // 0 none yet, 1 completed, -1 the last one failed.
    std::atomic<int> m_inited{0};
    std::mutex m_initMutex;
    std::condition_variable m_initDone;
    mutable std::mutex m_mutex;
    LoginTarget m_login;
};
