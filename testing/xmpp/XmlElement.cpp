/*
 * Looks up parts of a parsed element tree and writes the tree back as XML; lookups that find
 * nothing give an empty string or a null pointer.
 */
#include "testing/xmpp/XmlElement.h"

namespace ovtest {

// Goes through the input once, so the "&" of an inserted entity is not escaped again.
std::string XmlEscape(const std::string& s)
{
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// An absent attribute and an empty one look the same to the caller.
std::string XmlElement::attr(const std::string& key) const
{
    auto it = attrs.find(key);
    return it == attrs.end() ? std::string() : it->second;
}

const XmlElement* XmlElement::child(const std::string& childName) const
{
    for (const XmlElement& c : children)
        if (c.name == childName)
            return &c;
    return nullptr;
}

const XmlElement* XmlElement::find(const std::string& path) const
{
    // "a/b" takes the first child a, then its first child b. There is no backtracking: a second a
    // is not tried when the first lacks b.
    const XmlElement* cur = this;
    size_t start = 0;
    while (cur && start <= path.size()) {
        size_t slash = path.find('/', start);
        std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        cur = cur->child(part);
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    return cur;
}

// Attributes come out in key order, and text before children.
std::string XmlElement::xml() const
{
    std::string out = "<" + name;
    for (const auto& a : attrs)
        out += " " + a.first + "=\"" + XmlEscape(a.second) + "\"";
    if (children.empty() && text.empty())
        return out + "/>";
    out += ">" + XmlEscape(text);
    for (const XmlElement& c : children)
        out += c.xml();
    return out + "</" + name + ">";
}

} // namespace ovtest
