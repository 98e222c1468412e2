#pragma once

#include <map>
#include <string>
#include <vector>

namespace ovtest {

// One received XML element as a small tree, for assertions in tests.
struct XmlElement {
    std::string name;
    std::map<std::string, std::string> attrs;
    std::vector<XmlElement> children;
    std::string text; // the direct text children joined

    std::string attr(const std::string& key) const;
    // The first child with that name, or none.
    const XmlElement* child(const std::string& childName) const;
    // The first descendant along a "/"-separated path of names, or none.
    const XmlElement* find(const std::string& path) const;
    // The element written out again (attribute values and text escaped).
    std::string xml() const;
};

// The text with "&", "<", ">", '"' and "'" escaped, fit for element text and
// for attribute values in either quote.
std::string XmlEscape(const std::string& s);

} // namespace ovtest
