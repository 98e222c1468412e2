#pragma once

#include "sdk/litework/lw_request_base.h"

#include <cstdint>
#include <vector>

namespace ov {
namespace litework {

// A request whose interface I carries the custom-attribute block: ids 2001
// to 2999, one attribute each, kept in custom_unique.
template <class I> class CLWCustomRequestT : public CLWRequestBaseT<I> {
public:
    using CLWRequestBaseT<I>::CLWRequestBaseT;

    void set_custom_attribute(int attrid, const int64_t& value, const char* text) override
    {
        this->attributes().set_custom_attribute(attrid, value, text);
    }
    int custom_attribute_count() const override { return this->attributes().custom_attribute_count(); }
    IAttribute* custom_attribute_at(int position) const override
    {
        return this->attributes().custom_attribute_at(position);
    }
    IAttribute* custom_attribute(int attrid) const override
    {
        return this->attributes().custom_attribute(attrid);
    }
    bool remove_custom_attribute_at(int position) override
    {
        return this->attributes().remove_custom_attribute_at(position);
    }
    bool remove_custom_attribute(int attrid) override
    {
        return this->attributes().remove_custom_attribute(attrid);
    }
    void clear_custom_attributes() override { this->attributes().clear_custom_attributes(); }

    // The custom attributes in ascending id order, for the cache step.
    std::vector<AttributePtr> custom_attributes() const
    {
        std::vector<AttributePtr> list;
        for (int i = 0; i < custom_attribute_count(); ++i) {
            list.emplace_back(custom_attribute_at(i));
        }
        return list;
    }
};

} // namespace litework
} // namespace ov
