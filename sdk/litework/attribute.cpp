/*
 * Sets an attribute's text and builds new attributes.
 */
#include "sdk/litework/attribute.h"

namespace ov {
namespace litework {

void CAttribute::set_strval(const char* text)
{
    // std::string must not be assigned a null pointer, so null empties the text instead.
    if (text) {
        m_strval.assign(text);
    } else {
        m_strval.clear();
    }
}

AttributePtr make_attribute(int attrid, int64_t value, const char* text)
{
    AttributePtr attribute(new CAttribute());
    attribute->set_attrid(attrid);
    attribute->set_value(value);
    attribute->set_strval(text);
    return attribute;
}

} // namespace litework
} // namespace ov
