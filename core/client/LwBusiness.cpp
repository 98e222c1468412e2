#include "core/client/LwBusiness.h"

#include "core/client/OrvanClient.h"
#include "core/db/LwCacheLock.h"
#include "core/im/IMClient.h"
#include "core/im/IMData.h"

LwBusiness::LwBusiness(OrvanClient* client) : BusinessMngr(client), m_module(LwCacheLock::Module())
{
    // Beside the organisation and messaging managers, which hold the first places.
    IMClient::Instance()->RegisterSecondHandler(IMDATA_NOTIFY, this);
    IMClient::Instance()->RegisterSecondHandler(IMDATA_OFFLINE, this);
}

LwBusiness::~LwBusiness() = default;

void LwBusiness::PublishWorkModule(ov::litework::ILiteWorkModule* module)
{
    // The same module whose cache lock guards the core's reads of lw.db3.
    LwCacheLock::SetModule(module);
}

ov::litework::ILiteWorkModule* LwBusiness::PublishedWorkModule()
{
    return LwCacheLock::Module();
}

void LwBusiness::InitWhenLogIn()
{
    OrvanClient* client = Client();
    if (!m_module || !client) {
        // Whoever waits for the initialisation learns that none will come.
        if (m_inited.load() != 1)
            endInit(-1);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_login.host = client->LwServerHost();
        m_login.port = client->LwServerPort();
        m_login.uid = client->GetMyUserId();
        ++m_login.logins;
    }
    endInit(1);
}

void LwBusiness::endInit(int state)
{
    m_inited.store(state);
    std::lock_guard<std::mutex> lock(m_initMutex);
    m_initDone.notify_all();
}

bool LwBusiness::hasInited() const
{
    return m_inited.load() > 0;
}

bool LwBusiness::initFailed() const
{
    return m_inited.load() < 0;
}

void LwBusiness::waitInited()
{
    std::unique_lock<std::mutex> lock(m_initMutex);
    m_initDone.wait_for(lock, std::chrono::milliseconds(5));
}

LwBusiness::LoginTarget LwBusiness::LastLogin() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_login;
}
