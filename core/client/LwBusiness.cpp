#include "core/client/LwBusiness.h"

#include "core/client/LwChatRooms.h"
#include "core/client/OrvanClient.h"
#include "core/db/LwCacheLock.h"
#include "core/db/OrvanDataModel.h"
#include "core/im/IMClient.h"
#include "core/im/IMData.h"
#include "sdk/litework/chat/ichat_tunnel.h"
#include "sdk/litework/ilite_work_module.h"

namespace {

const char kCacheFile[] = "lw.db3";

} // namespace

LwBusiness::LwBusiness(OrvanClient* client)
    : BusinessMngr(client), m_module(LwCacheLock::Module()), m_chatRooms(std::make_unique<LwChatRooms>())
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
    // Without an account folder there is no cache to open.
    const std::string folder = client->GetUserPath();
    if (!folder.empty())
        m_module->open_db((folder + "/" + kCacheFile).c_str());
    if (OrvanDataModel* model = DataModel()) {
        model->OpenLwDB();
        model->GetLwDB().CreateLogAuthView();
    }
    endInit(1);
    // Works whose post failed before go out again.
    ResendFailedWorks();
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

void LwBusiness::AddChatRoom(int64_t workid, kqwf::SharedPtr<ov::litework::IChatTunnel> tunnel)
{
    m_chatRooms->Add(workid, tunnel);
}

kqwf::SharedPtr<ov::litework::IChatTunnel> LwBusiness::GetChatRoom(int64_t workid)
{
    return m_chatRooms->Get(workid);
}

void LwBusiness::RemoveChatRoom(int64_t workid)
{
    m_chatRooms->Remove(workid);
}
