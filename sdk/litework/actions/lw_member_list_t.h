#pragma once

#include "sdk/litework/actions/lw_request_attributes_p.h"
#include "sdk/litework/attribute_ids.h"

#include <cstdint>

namespace ov {
namespace litework {

// Adds the member list (104) of interface operations member_at to
// clear_members to a request class Base.
template <class Base> class CLWMemberListT : public Base {
public:
    using Base::Base;

    IAttribute* member_at(int position) const override
    {
        return this->attributes().multi_at(kAttrMember, position);
    }
    void add_member(int role, const int64_t& uid, const char* name) override
    {
        litework::add_member(this->attributes(), role, uid, name);
    }
    int member_count() const override { return this->attributes().multi_count(kAttrMember); }
    // The first member with that user and role; the list goes with its last member.
    bool remove_member(int role, const int64_t& uid) override
    {
        return this->attributes().withdraw_multi(kAttrMember, uid, role);
    }
    void clear_members() override { this->attributes().remove_multi(kAttrMember); }
};

} // namespace litework
} // namespace ov
