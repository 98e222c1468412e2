#pragma once

#include "sdk/litework/chat/ilw_work_task2chat.h"
#include "sdk/litework/lw_executor_t.h"
#include "sdk/litework/lw_request_base.h"
#include "sdk/litework/lw_response_base.h"

#include <string>

namespace ov {
namespace litework {

class CLWRequestWorkTask2Chat : public CLWRequestBaseT<ILWRequestWorkTask2Chat> {
public:
    static constexpr const char* kAction = "work.task2chat";
    CLWRequestWorkTask2Chat();

    int64_t workid() const override { return m_workid; }
    void set_workid(const int64_t& workid) override { m_workid = workid; }
    const char* tunnel_id() const override { return m_tunnelId.c_str(); }
    void set_tunnel_id(const char* tunnel_id) override { m_tunnelId = tunnel_id ? tunnel_id : ""; }
    // The work item's type in the cache, -1 when not cached; set by the executor.
    int work_kind() const { return m_workKind; }
    void set_work_kind(int kind) { m_workKind = kind; }
    Json::Value serialize_rawdata() const override;

private:
    std::string m_tunnelId;
    int64_t m_workid = 0;
    int32_t m_workKind = -1;
};

class CLWResponseWorkTask2Chat : public CLWResponseBaseT<ILWResponseWorkTask2Chat> {
public:
    const std::string& address() const { return m_address; }
    int port() const { return m_port; }
    // "ChatServer": {"address", "port"}; defaults where missing.
    void unserialize_rawdata(const Json::Value& rawdata) override;

private:
    std::string m_address = "0.0.0.0";
    int32_t m_port = 10021;
};

// Opens the room's chat tunnel once the server has said where it is; a
// failure reaches the handler as a chat event carrying the error, and
// on_response is never called.
class CLWWorkTask2ChatExecutor : public CLWBaseExecutor<CLWRequestWorkTask2Chat, CLWResponseWorkTask2Chat> {
public:
    using CLWBaseExecutor::CLWBaseExecutor;
    bool before_request() override;
    void after_request(bool ok) override;
    void finish() override {}
};

} // namespace litework
} // namespace ov
