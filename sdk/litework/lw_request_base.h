#pragma once

#include "base/shared/shared_object.h"
#include "sdk/litework/attribute_collections.h"
#include "sdk/litework/lw_envelope.h"

#include <json/value.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace ov {
namespace litework {

class LWBaseExecutor;

// The common part of every request class: I is the action's request
// interface, which ends with serialize_root and serialize_rawdata. An action
// class overrides serialize_rawdata to write its typed fields.
template <class I> class CLWRequestBaseT : public kqwf::SharedObjectT<I> {
public:
    explicit CLWRequestBaseT(const char* action) : m_action(action), m_reqid(new_reqid()) {}

    const char* reqid() const override { return m_reqid.c_str(); }
    void set_reqid(const char* reqid) override { m_reqid = reqid ? reqid : ""; }
    const char* action() const override { return m_action.c_str(); }
    bool is_action(const char* action) const override { return action && m_action == action; }
    int user_value() const override { return m_userValue; }
    void set_user_value(int value) override { m_userValue = value; }
    void set_user_flag(int flag) override { m_userFlag = flag; }
    int user_flag() const override { return m_userFlag; }
    void set_executor(LWBaseExecutor* executor) override { m_executor = executor; }
    LWBaseExecutor* executor() const override { return m_executor; }

    Json::Value serialize_root() const override { return make_envelope(m_action, this->serialize_rawdata()); }
    Json::Value serialize_rawdata() const override { return Json::Value(Json::objectValue); }

protected:
    // The attribute-carrying actions fill and write these.
    AttributeCollections& attributes() { return m_attributes; }
    const AttributeCollections& attributes() const { return m_attributes; }

private:
    const std::string m_action;
    std::string m_reqid;
    int32_t m_userValue = 0;
    int32_t m_userFlag = 0;
    LWBaseExecutor* m_executor = nullptr;
    AttributeCollections m_attributes;
};

} // namespace litework
} // namespace ov
