#pragma once

#include "sdk/litework/ilw_request.h"
#include "sdk/litework/ilw_response.h"

#include <json/value.h>

#include <cstdint>

namespace ov {
namespace litework {

// "work.task2chat": where the chat server of a work item's room is. Its
// result is the tunnel's chat events, never on_response.
class OVSDK_API ILWRequestWorkTask2Chat : public ILWRequest {
public:
    ~ILWRequestWorkTask2Chat() override;
    virtual int64_t workid() const = 0;
    virtual void set_workid(const int64_t& workid) = 0;
    // 32 random hexadecimal digits unless set; not sent.
    virtual const char* tunnel_id() const = 0;
    virtual void set_tunnel_id(const char* tunnel_id) = 0;
    virtual Json::Value serialize_root() const = 0;
    virtual Json::Value serialize_rawdata() const = 0;
};

class OVSDK_API ILWResponseWorkTask2Chat : public ILWResponse {
public:
    ~ILWResponseWorkTask2Chat() override;
    virtual void unserialize_rawdata(const Json::Value& rawdata) = 0;
};

// "work.chatroom_online_count": how many users are in the rooms of work items.
class OVSDK_API ILWRequestWorkChatOnlineCount : public ILWRequest {
public:
    ~ILWRequestWorkChatOnlineCount() override;
    // Ids above 0, kept ascending without repeats; others are ignored.
    virtual void add_workid(const int64_t& workid) = 0;
    virtual int workid_count() const = 0;
    // 0 out of range.
    virtual int64_t workid_at(int index) const = 0;
    virtual void clear_workids() = 0;
    virtual Json::Value serialize_root() const = 0;
    virtual Json::Value serialize_rawdata() const = 0;
};

class OVSDK_API ILWResponseWorkChatOnlineCount : public ILWResponse {
public:
    ~ILWResponseWorkChatOnlineCount() override;
    // The rooms in the server's order; both getters give 0 out of range.
    virtual int room_count() const = 0;
    virtual int64_t room_workid_at(int index) const = 0;
    virtual int online_count_at(int index) const = 0;
    virtual void unserialize_rawdata(const Json::Value& rawdata) = 0;
};

} // namespace litework
} // namespace ov
