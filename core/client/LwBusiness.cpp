#include "core/client/LwBusiness.h"

#include "core/client/LwChatRooms.h"
#include "core/client/LwOutboxPosts.h"
#include "core/client/OrvanClient.h"
#include "core/client/UserMngr.h"
#include "core/db/LwCacheLock.h"
#include "core/db/OrvanDataModel.h"
#include "core/im/IMClient.h"
#include "core/im/IMData.h"
#include "core/litework/LwHandler.h"
#include "sdk/litework/chat/ichat_tunnel.h"
#include "sdk/litework/ilite_work_module.h"

namespace {

const char kCacheFile[] = "lw.db3";
// The first page of each kind pulled at login: knowledge, tasks, daily logs.
const int kFirstPageSize = 20;
const int kPullNewest = 0;
const int kWorkKinds[] = {0, 1, 2};

} // namespace

LwBusiness::LwBusiness(OrvanClient* client)
    : BusinessMngr(client), m_module(LwCacheLock::Module()), m_chatRooms(std::make_unique<LwChatRooms>()),
      m_posts(std::make_unique<LwOutboxPosts>())
{
    // Beside the organisation and messaging managers, which hold the first places.
    IMClient::Instance()->RegisterSecondHandler(IMDATA_NOTIFY, this);
    IMClient::Instance()->RegisterSecondHandler(IMDATA_OFFLINE, this);
}

LwBusiness::~LwBusiness()
{
    if (!m_handler)
        return;
    // No result may reach the handler or this manager once they are gone.
    if (m_module) {
        m_module->set_event_handler(nullptr);
        m_module->wait_idle();
    }
    LwHandler::Release();
}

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
    configureModule(client);
    OrvanDataModel* model = DataModel();
    if (model)
        model->OpenLwDB();
    m_module->pull_log_templates();
    if (model)
        model->GetLwDB().CreateLogAuthView();
    endInit(1);
    for (int kind : kWorkKinds)
        PullLiteWork(kPullNewest, kFirstPageSize, kind);
    // Works whose post failed before go out again.
    ResendFailedWorks();
}

void LwBusiness::configureModule(OrvanClient* client)
{
    const uint32_t uid = client->GetMyUserId();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_login.host = client->LwServerHost();
        m_login.port = client->LwServerPort();
        m_login.uid = uid;
        ++m_login.logins;
    }
    m_module->set_server(client->LwServerHost(), client->LwServerPort());
    m_handler = LwHandler::Instance();
    m_handler->SetBusiness(this);
    m_module->set_event_handler(m_handler);
    m_module->set_passport(static_cast<int64_t>(uid), client->GetPassportToken(),
                           static_cast<int64_t>(client->GetPassportExpires()));
    UserMngr* users = client->UsrMngr();
    m_module->set_username(users ? users->GetUserNameFromDB(uid).c_str() : "");
    // Without an account folder there is no cache to open.
    const std::string folder = client->GetUserPath();
    if (!folder.empty())
        m_module->open_db((folder + "/" + kCacheFile).c_str());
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

void LwBusiness::ResetInit()
{
    // The account's requests still running end without a trace, and its
    // task chat rooms are left.
    if (m_module)
        m_module->close_db();
    m_chatRooms->RemoveAll();
    m_inited.store(0);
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

void LwBusiness::ApplyLogTemplates()
{
    if (m_module)
        m_module->pull_log_templates();
}

void LwBusiness::ApplyChatRoom(int64_t workid)
{
    if (!m_module)
        return;
    m_chatRooms->Want(workid);
    m_module->task2chat(workid);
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

void LwBusiness::ChatRoomClosed(int64_t workid, ov::litework::IChatTunnel* tunnel)
{
    m_chatRooms->Closed(workid, tunnel);
}
