/*
 * Supplies the smallest request, response and executor that can travel through the shared action
 * machinery. The request writes its work id into rawdata, the response reads an id and an mtime
 * back, and the executor notes on the request what its cache step was told. The counter and the
 * flag are atomic, so a test can read them from another thread than the one that sets them.
 */
#pragma once

// A request family made for the tests of the common machinery: one work id
// out, a work id and an mtime back, under any action text.

#include "sdk/core/json/lenient_json.h"
#include "sdk/litework/ilw_request.h"
#include "sdk/litework/ilw_response.h"
#include "sdk/litework/lw_executor_t.h"
#include "sdk/litework/lw_request_base.h"
#include "sdk/litework/lw_response_base.h"

#include <json/value.h>

#include <atomic>
#include <cstdint>

namespace probe {

using namespace ov::litework;
using ov::member_int64;

class ILWRequestProbe : public ILWRequest {
public:
    virtual int64_t workid() const = 0;
    virtual void set_workid(const int64_t& workid) = 0;
    virtual Json::Value serialize_root() const = 0;
    virtual Json::Value serialize_rawdata() const = 0;
};

class ILWResponseProbe : public ILWResponse {
public:
    virtual int64_t workid() const = 0;
    virtual int64_t mtime() const = 0;
    virtual void unserialize_rawdata(const Json::Value& rawdata) = 0;
};

class CLWRequestProbe : public CLWRequestBaseT<ILWRequestProbe> {
public:
    // The counter is optional and not owned: it must outlive the request, because the destructor
    // adds one to it. That lets a test see when the last reference is gone.
    explicit CLWRequestProbe(const char* action, std::atomic<int>* destroyed = nullptr)
        : CLWRequestBaseT<ILWRequestProbe>(action), m_destroyed(destroyed)
    {}
    ~CLWRequestProbe() override
    {
        if (m_destroyed) {
            ++*m_destroyed;
        }
    }
    int64_t workid() const override { return m_workid; }
    void set_workid(const int64_t& workid) override { m_workid = workid; }
    Json::Value serialize_rawdata() const override
    {
        Json::Value rawdata(Json::objectValue);
        rawdata["workid"] = Json::Int64(m_workid);
        rawdata["platform"] = "mac"; // the envelope writes its own
        return rawdata;
    }

    // What the executor's cache step was told: -1 not called, else ok.
    std::atomic<int> afterRequest{-1};

private:
    int64_t m_workid = 0;
    std::atomic<int>* m_destroyed;
};

class CLWResponseProbe : public CLWResponseBaseT<ILWResponseProbe> {
public:
    int64_t workid() const override { return m_workid; }
    int64_t mtime() const override { return m_mtime; }
    void unserialize_rawdata(const Json::Value& rawdata) override
    {
        m_workid = member_int64(rawdata, "workid", 0);
        m_mtime = member_int64(rawdata, "mtime", 0);
    }

private:
    // Starts at -1 because unserialize_rawdata falls back to 0: -1 means no rawdata was read, 0
    // that the member was absent or zero.
    int64_t m_workid = -1;
    int64_t m_mtime = -1;
};

class CLWProbeExecutor : public CLWBaseExecutor<CLWRequestProbe, CLWResponseProbe> {
public:
    using CLWBaseExecutor::CLWBaseExecutor;
    // Records the outcome instead of touching a cache. A later call overwrites the earlier value,
    // so the flag shows the last outcome and not the number of calls.
    void after_request(bool ok) override { request()->afterRequest = ok ? 1 : 0; }
};

} // namespace probe
