#pragma once

#include "sdk/litework/actions/ilw_work_hide.h"
#include "sdk/litework/actions/lw_id_request_t.h"
#include "sdk/litework/attribute.h"
#include "sdk/litework/lw_executor_t.h"
#include "sdk/litework/lw_response_base.h"

#include <cstdint>

namespace ov {
namespace litework {

class CLWRequestWorkHide : public CLWWorkIdRequestT<ILWRequestWorkHide> {
public:
    static constexpr const char* kAction = "work.hide";
    CLWRequestWorkHide() : CLWWorkIdRequestT(kAction, 0) {}

    int hide() const override { return m_hide; }
    void set_hide(int hide) override { m_hide = hide; }

    // "workid" and "hide" as it stands.
    Json::Value serialize_rawdata() const override;

private:
    int m_hide = 1;
};

class CLWResponseWorkHide : public CLWResponseBaseT<ILWResponseWorkHide> {
public:
    IAttribute* hide_attr() const override { return m_hideAttr.get(); }
    void set_hide_attr(IAttribute* attribute) { m_hideAttr = attribute; }
    int64_t workid() const override { return m_workid; }
    void set_workid(int64_t workid) { m_workid = workid; }
    // A "hide_attr" object becomes the hide mark.
    void unserialize_rawdata(const Json::Value& rawdata) override;

private:
    AttributePtr m_hideAttr;
    int64_t m_workid = 0;
};

// Caches the hide mark the server answered with. A hide the server refuses
// with 14006 or 14007 is taken as done: the mark is made here and the
// response reports success.
class CLWWorkHideExecutor : public CLWBaseExecutor<CLWRequestWorkHide, CLWResponseWorkHide> {
public:
    using CLWBaseExecutor::CLWBaseExecutor;
    void after_request(bool ok) override;
};

} // namespace litework
} // namespace ov
