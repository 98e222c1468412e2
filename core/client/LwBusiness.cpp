#include "core/client/LwBusiness.h"

#include "core/client/OrvanClient.h"
#include "core/im/IMClient.h"
#include "core/im/IMData.h"

#include <atomic>

namespace {

std::atomic<ov::litework::ILiteWorkModule*> g_workModule{nullptr};

} // namespace

LwBusiness::LwBusiness(OrvanClient* client) : BusinessMngr(client), m_module(g_workModule.load())
{
    // Beside the organisation and messaging managers, which hold the first places.
    IMClient::Instance()->RegisterSecondHandler(IMDATA_NOTIFY, this);
    IMClient::Instance()->RegisterSecondHandler(IMDATA_OFFLINE, this);
}

LwBusiness::~LwBusiness() = default;

void LwBusiness::PublishWorkModule(ov::litework::ILiteWorkModule* module)
{
    g_workModule.store(module);
}

ov::litework::ILiteWorkModule* LwBusiness::PublishedWorkModule()
{
    return g_workModule.load();
}

void LwBusiness::InitWhenLogIn()
{
    OrvanClient* client = Client();
    if (!m_module || !client)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_login.host = client->LwServerHost();
    m_login.port = client->LwServerPort();
    m_login.uid = client->GetMyUserId();
    ++m_login.logins;
}

LwBusiness::LoginTarget LwBusiness::LastLogin() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_login;
}
