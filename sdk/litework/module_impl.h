/*
 * Declares the one object behind the module's public interface. A caller opens the cache, sets
 * server and passport, creates a request, fills it and passes it to execute; cancel and wait_idle
 * act on requests already started. The method bodies are spread over several source files by
 * subject, and their common state lies in the settings block and the module state, not in members.
 */
#pragma once

#include "sdk/litework/ilite_work_module.h"

#include <cstddef>
#include <cstdint>

namespace ov {
namespace litework {

// Has no data members of its own, so a new method that needs state must place it where pool
// threads can reach it under a lock or as an atomic.
class ModuleImpl : public ILiteWorkModule {
public:
    // The one module object, made while the library loads; never destroyed.
    static ModuleImpl* instance();

    int version() const override { return 1; }
    int min_version() const override { return 0; }

    void set_server(const char* host, int port) override;
    void set_proxy(const char* host, int port, int type, const char* user, const char* password) override;
    // The handler is not owned and must live as long as a run may still call it.
    void set_event_handler(ILWEventHandler* handler) override;
    void set_passport(int64_t uid, const char* token, int64_t expires) override;
    void set_username(const char* name) override;
    // The longest work-service reply body and chat frame (inflated ones
    // included) that the module takes from now on.
    void set_reply_limits(std::size_t max_reply, uint32_t max_chat_frame);

    // The cache operations (module_cache.cpp).
    void open_db(const char* path) override;
    void close_db() override;
    // A null statement is run as an empty one.
    void execute_sql(const char* sql) override;
    bool table_exists(const char* type, const char* name) override;
    // Each lock_db needs one unlock_db from the same thread.
    void lock_db() override;
    void unlock_db() override;
    // The pulls (module_pulls.cpp).
    void notify_change(const char* json) override;

    void create_reqid(char* buffer, unsigned size) override;

    // The cache operations (module_cache.cpp).
    int64_t local_top(const int64_t& workid, bool top) override;
    // Returns the value saved for the work: the next counter value with top, -1 without.
    int64_t local_top_value(const int64_t& workid, bool top) override;
    void set_attribute(const int64_t& cateid, int attrid, const int64_t& masterid, const int64_t& slaveid,
                       const int64_t& value, const char* strval) override;

    // Returns 0 when the request was handed to an executor and -1 when there is none for it.
    int execute(ILWRequest* request) override;
    // Does nothing for null or for a request with no linked executor.
    void cancel(ILWRequest* request) override;
    void wait_idle() override;

    // The create operations (module_create.cpp, module_pulls.cpp).
    ILWRequestWorkPost* create_work_post() override;
    ILWRequestWorkReply* create_work_reply() override;
    ILWRequestWorkDelete* create_work_delete() override;
    ILWRequestWorkUpdate* create_work_update() override;
    ILWRequestWorkSetMember* create_work_set_member() override;
    ILWRequestWorkLike* create_work_like() override;
    ILWRequestWorkHide* create_work_hide() override;
    ILWRequestReplyDelete* create_reply_delete() override;
    ILWRequestReplyUpdate* create_reply_update() override;
    ILWRequestWorkPull* create_work_pull() override;
    ILWRequestReplyPull* create_reply_pull() override;
    ILWRequestReplyRead* create_reply_read() override;
    ILWRequestWorkChatOnlineCount* create_work_chatroom_online_count() override;
    ILWRequestWorkReadDetail* create_work_read_detail() override;
    // The chat-room actions (module_chat.cpp).
    void task2chat(const int64_t& workid) override;
    void task2chat(const int64_t& workid, const char* tunnel_id) override;
    // The pulls (module_pulls.cpp).
    void pull_log_templates() override;
    // Null or empty text only reads the current templates.
    const char* log_templates(const char* text) override;
    // Returns 0 for the first call with a uid and -1 for later ones.
    int pull_user_logs(int64_t uid) override;
    void stop_threads() override;
};

} // namespace litework
} // namespace ov
