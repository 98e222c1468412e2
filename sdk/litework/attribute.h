#pragma once

#include "base/shared/shared_object.h"
#include "base/shared/shared_ptr.h"
#include "sdk/litework/iattribute.h"

#include <string>

namespace ov {
namespace litework {

// The attribute the module makes; every field 0 or empty at construction and
// the use count 0, so the first holder's reference keeps it.
class CAttribute : public kqwf::SharedObjectT<IAttribute> {
public:
    CAttribute() = default;

    int64_t cateid() const override { return m_cateid; }
    void set_cateid(const int64_t& cateid) override { m_cateid = cateid; }
    int64_t attrid() const override { return m_attrid; }
    void set_attrid(int attrid) override { m_attrid = attrid; }
    int64_t masterid() const override { return m_masterid; }
    void set_masterid(const int64_t& masterid) override { m_masterid = masterid; }
    int64_t slaveid() const override { return m_slaveid; }
    void set_slaveid(const int64_t& slaveid) override { m_slaveid = slaveid; }
    int64_t value() const override { return m_value; }
    void set_value(const int64_t& value) override { m_value = value; }
    const char* strval() const override { return m_strval.c_str(); }
    void set_strval(const char* text) override;
    int64_t ctime() const override { return m_ctime; }
    void set_ctime(const int64_t& ctime) override { m_ctime = ctime; }
    int64_t mtime() const override { return m_mtime; }
    void set_mtime(const int64_t& mtime) override { m_mtime = mtime; }

private:
    int64_t m_cateid = 0;
    int32_t m_attrid = 0;
    int64_t m_masterid = 0;
    int64_t m_slaveid = 0;
    int64_t m_value = 0;
    std::string m_strval;
    int64_t m_ctime = 0;
    int64_t m_mtime = 0;
};

using AttributePtr = kqwf::SharedPtr<IAttribute>;

// A new attribute with an id, a value and a text; the other fields 0.
AttributePtr make_attribute(int attrid, int64_t value, const char* text);

} // namespace litework
} // namespace ov
