#pragma once

#include "base/shared/shared_object.h"
#include "sdk/core/errors/ov_error_code.h"
#include "sdk/litework/lw_result.h"

#include <json/value.h>

#include <string>

namespace ov {
namespace litework {

// Adds the error value to a reference-counted response interface I.
template <class I> class ModuleErrorT : public kqwf::SharedObjectT<I> {
public:
    int error_code() const override { return m_error.value(); }
    const char* error_message() const override { return m_error.errmsg(); }
    void set_error(int value) { m_error = static_cast<ov_error_code_detail>(value); }

private:
    ov_error_code m_error;
};

// The common part of every response class: I is the action's response
// interface, which ends with unserialize_rawdata. An action class overrides
// unserialize_rawdata to read its typed fields.
template <class I> class CLWResponseBaseT : public ModuleErrorT<I> {
public:
    const char* reqid() const override { return m_reqid.c_str(); }
    void set_reqid(const char* reqid) { m_reqid = reqid ? reqid : ""; }

    void unserialize_rawdata(const Json::Value&) override {}

    // The code of the reply's "result", -1 before a reply or without one.
    int server_code() const { return m_serverCode; }

    // Sets the error from the reply's "result" and, for codes 0 and 403,
    // reads the typed fields from its "rawdata".
    void unserialize_root(const Json::Value& reply)
    {
        const ServerResult result = read_server_result(reply);
        m_serverCode = result.code;
        this->set_error(result.error);
        if (result.read_rawdata) {
            this->unserialize_rawdata(reply_rawdata(reply));
        }
    }

private:
    std::string m_reqid;
    int m_serverCode = -1;
};

} // namespace litework
} // namespace ov
