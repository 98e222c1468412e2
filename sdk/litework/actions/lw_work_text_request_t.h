/*
 * Maps a work's title, content and attachments onto the inherited attribute collections, so that
 * request classes for different interfaces share one set of accessors. Title and content are
 * unique attributes, while attachments form a list read by position.
 */
#pragma once

#include "sdk/litework/actions/lw_custom_request_t.h"
#include "sdk/litework/actions/lw_request_attributes_p.h"
#include "sdk/litework/attribute_ids.h"

namespace ov {
namespace litework {

// A request whose interface I carries a work's title (101), content (102)
// and attachment entries (list 103), and the custom-attribute block.
template <class I> class CLWWorkTextRequestT : public CLWCustomRequestT<I> {
public:
    using CLWCustomRequestT<I>::CLWCustomRequestT;

    // The base class depends on I, so attributes() is found only through this->. The result is
    // null when no title is set.
    IAttribute* title() const override { return this->attributes().unique(kAttrTitle); }
    void set_title(const char* title) override { put_text(this->attributes(), kAttrTitle, title); }
    IAttribute* content() const override { return this->attributes().unique(kAttrContent); }
    void set_content(const char* content) override { put_text(this->attributes(), kAttrContent, content); }
    IAttribute* attachment_at(int position) const override
    {
        return this->attributes().multi_at(kAttrAttachment, position);
    }
    void add_attachment(const char* entry) override { add_text(this->attributes(), kAttrAttachment, entry); }
    int attachment_count() const override { return this->attributes().multi_count(kAttrAttachment); }
};

} // namespace litework
} // namespace ov
