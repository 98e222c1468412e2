#pragma once

#include "sdk/litework/lw_request_base.h"

#include <json/value.h>

#include <cstdint>

namespace ov {
namespace litework {

// A request that names one work item: "workid" is its only typed field.
template <class I> class CLWWorkIdRequestT : public CLWRequestBaseT<I> {
public:
    CLWWorkIdRequestT(const char* action, int64_t workid) : CLWRequestBaseT<I>(action), m_workid(workid) {}

    int64_t workid() const override { return m_workid; }
    void set_workid(const int64_t& workid) override { m_workid = workid; }

    Json::Value serialize_rawdata() const override
    {
        Json::Value rawdata(Json::objectValue);
        rawdata["workid"] = Json::Int64(m_workid);
        return rawdata;
    }

private:
    int64_t m_workid;
};

// A request that names one reply of a work item: "workid" and "replyid".
template <class I> class CLWReplyIdRequestT : public CLWWorkIdRequestT<I> {
public:
    explicit CLWReplyIdRequestT(const char* action) : CLWWorkIdRequestT<I>(action, 0) {}

    int64_t replyid() const override { return m_replyid; }
    void set_replyid(const int64_t& replyid) override { m_replyid = replyid; }

    Json::Value serialize_rawdata() const override
    {
        Json::Value rawdata = CLWWorkIdRequestT<I>::serialize_rawdata();
        rawdata["replyid"] = Json::Int64(m_replyid);
        return rawdata;
    }

private:
    int64_t m_replyid = 0;
};

} // namespace litework
} // namespace ov
