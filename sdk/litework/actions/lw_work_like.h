#pragma once

#include "sdk/litework/actions/ilw_work_like.h"
#include "sdk/litework/lw_executor_t.h"
#include "sdk/litework/lw_request_base.h"
#include "sdk/litework/lw_response_base.h"

#include <cstdint>

namespace ov {
namespace litework {

class CLWRequestWorkLike : public CLWRequestBaseT<ILWRequestWorkLike> {
public:
    static constexpr const char* kAction = "work.like";
    CLWRequestWorkLike() : CLWRequestBaseT(kAction) {}

    int64_t workid() const override { return m_workid; }
    void set_workid(const int64_t& workid) override { m_workid = workid; }
    int64_t replyid() const override { return m_replyid; }
    void set_replyid(const int64_t& replyid) override { m_replyid = replyid; }
    int like() const override { return m_like; }
    void set_like(int like) override { m_like = like; }

    // "workid", "replyid" and "like" as a boolean.
    Json::Value serialize_rawdata() const override;

private:
    int64_t m_workid = 0;
    int64_t m_replyid = 0;
    int m_like = 0;
};

class CLWResponseWorkLike : public CLWResponseBaseT<ILWResponseWorkLike> {
public:
    int64_t workid() const override { return m_workid; }
    int64_t replyid() const override { return m_replyid; }
    void set_replyid(int64_t replyid) { m_replyid = replyid; }
    int64_t mtime() const override { return m_mtime; }
    int like() const override { return m_like; }
    int like_num() const override { return m_likeNum; }
    // "workid", "mtime", "like" and "like_num"; the reply is the request's.
    void unserialize_rawdata(const Json::Value& rawdata) override;

private:
    int64_t m_workid = 0;
    int64_t m_replyid = 0;
    int64_t m_mtime = 0;
    int m_like = 0;
    int m_likeNum = 0;
};

// Caches the user's like (or its withdrawal) and the new like count of the
// work, or of the reply when the request named one.
class CLWWorkLikeExecutor : public CLWBaseExecutor<CLWRequestWorkLike, CLWResponseWorkLike> {
public:
    explicit CLWWorkLikeExecutor(CLWRequestWorkLike* request) : CLWBaseExecutor(request)
    {
        response()->set_replyid(request->replyid());
    }
    void after_request(bool ok) override;
};

} // namespace litework
} // namespace ov
