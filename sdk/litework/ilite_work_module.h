#pragma once

#include "sdk/core/manager/imodule.h"
#include "sdk/core/sdk_export.h"

#include <cstdint>

namespace ov {
namespace litework {

class ILWEventHandler;
class ILWRequest;
class ILWRequestReplyDelete;
class ILWRequestReplyPull;
class ILWRequestReplyRead;
class ILWRequestReplyUpdate;
class ILWRequestWorkChatOnlineCount;
class ILWRequestWorkDelete;
class ILWRequestWorkHide;
class ILWRequestWorkLike;
class ILWRequestWorkPost;
class ILWRequestWorkPull;
class ILWRequestWorkReadDetail;
class ILWRequestWorkReply;
class ILWRequestWorkSetMember;
class ILWRequestWorkUpdate;

// The work-collaboration module ("litework").
class OVSDK_API ILiteWorkModule : public IModule {
public:
    ILiteWorkModule();
    ILiteWorkModule(const ILiteWorkModule& other);
    ILiteWorkModule& operator=(const ILiteWorkModule& other);
    ~ILiteWorkModule() override;

    // The work-collaboration server; the host is cut to 49 characters.
    virtual void set_server(const char* host, int port) = 0;
    // Enables a SOCKS proxy: type 4 stays 4, any other becomes 5. An empty
    // host or a port below 1 is no proxy.
    virtual void set_proxy(const char* host, int port, int type, const char* user, const char* password) = 0;
    // Never owned; null clears it.
    virtual void set_event_handler(ILWEventHandler* handler) = 0;
    virtual void set_passport(int64_t uid, const char* token, int64_t expires) = 0;
    virtual void set_username(const char* name) = 0;

    // (Re)opens the cache database at path: a new or empty file gets the
    // tables, a file without its creation stamp is rebuilt empty, and stored
    // daily-log templates are loaded.
    virtual void open_db(const char* path) = 0;
    // Closes the cache: the account signs out. Requests launched before this
    // or the last open_db neither go out, touch the cache nor report; one
    // touching the cache or reporting now is waited for.
    virtual void close_db() = 0;
    // Runs one statement on the cache connection; reports nothing. It takes no
    // lock, so that a caller between lock_db and unlock_db may use it.
    virtual void execute_sql(const char* sql) = 0;
    // Under the cache lock: whether the cache lists an entry of that type and name.
    virtual bool table_exists(const char* type, const char* name) = 0;
    // The cache lock, held by whoever reads lw.db3 through a connection of its
    // own. Not recursive: the holder calls no cache operation of this module.
    virtual void lock_db() = 0;
    virtual void unlock_db() = 0;
    // A change notice of the work server ({"action":"work.changed","type"} or
    // {"action":"reply.changed","workid"}) starts the matching pull; any
    // other text does nothing.
    virtual void notify_change(const char* json) = 0;

    // Writes 32 upper-case hexadecimal digits and a NUL; a buffer of fewer
    // than 33 bytes is left alone.
    virtual void create_reqid(char* buffer, unsigned size) = 0;

    // Same as local_top_value.
    virtual int64_t local_top(const int64_t& workid, bool top) = 0;
    // Pins (a number above every earlier pin) or unpins (-1) a work item in
    // the cache; returns the stored value.
    virtual int64_t local_top_value(const int64_t& workid, bool top) = 0;
    // Under the cache lock: replaces one attribute row (ctime 0, mtime now).
    virtual void set_attribute(const int64_t& cateid, int attrid, const int64_t& masterid,
                               const int64_t& slaveid, const int64_t& value, const char* strval) = 0;

    // Runs the request on a pool thread; its result reaches the event
    // handler's on_response. 0, or -1 (nothing run) for a request of an
    // action the module has no executor for.
    virtual int execute(ILWRequest* request) = 0;
    // Closes the connection of the request's round trip in progress, which
    // then ends with an error; nothing once its run is over.
    virtual void cancel(ILWRequest* request) = 0;
    // Returns once no request is in flight; no time limit.
    virtual void wait_idle() = 0;

    // New requests of the actions, use count 0: hand one to execute, or take
    // a reference of your own first.
    virtual ILWRequestWorkPost* create_work_post() = 0;
    virtual ILWRequestWorkReply* create_work_reply() = 0;
    virtual ILWRequestWorkDelete* create_work_delete() = 0;
    virtual ILWRequestWorkUpdate* create_work_update() = 0;
    virtual ILWRequestWorkSetMember* create_work_set_member() = 0;
    virtual ILWRequestWorkLike* create_work_like() = 0;
    virtual ILWRequestWorkHide* create_work_hide() = 0;
    virtual ILWRequestReplyDelete* create_reply_delete() = 0;
    virtual ILWRequestReplyUpdate* create_reply_update() = 0;
    virtual ILWRequestWorkPull* create_work_pull() = 0;
    virtual ILWRequestReplyPull* create_reply_pull() = 0;
    virtual ILWRequestReplyRead* create_reply_read() = 0;
    virtual ILWRequestWorkChatOnlineCount* create_work_chatroom_online_count() = 0;
    virtual ILWRequestWorkReadDetail* create_work_read_detail() = 0;

    // Opens a chat tunnel to the work item's room: its result arrives as chat
    // events (15000 with the tunnel once it is up), never as on_response.
    virtual void task2chat(const int64_t& workid) = 0;
    // The same, with the tunnel id the events will carry.
    virtual void task2chat(const int64_t& workid, const char* tunnel_id) = 0;

    // Asks the server for the daily-log templates; on success the new ones
    // replace the stored ones before on_response.
    virtual void pull_log_templates() = 0;
    // The stored daily-log template text; a non-empty text replaces it first.
    // The result stays valid until the next replacement.
    virtual const char* log_templates(const char* text) = 0;
    // Pulls the work items of a user into the cache, once per user id in the
    // life of the process: 0, or -1 (nothing sent) for a user id asked before.
    virtual int pull_user_logs(int64_t uid) = 0;
    // Stops the module's own pool and joins its thread; not from that thread.
    virtual void stop_threads() = 0;
};

} // namespace litework
} // namespace ov

// The work-collaboration module, set while the library loads.
extern "C" OVSDK_API ov::litework::ILiteWorkModule* global_litework;
