/*
 * Wraps the reference-counted nodes of the XMPP library in C++ handles, for building stanzas and
 * reading them. Each handle adds its own reference and drops it when destroyed, so a node stays
 * alive while either the tree or a handle needs it. Code that creates a node therefore links or
 * wraps it first and releases the creation reference last. A handle may hold no node at all:
 * setters then do nothing and readers give null, false or empty text.
 */
#include "core/im/CppStanza.h"

#include "core/im/StanzaText.h"
#include "core/xmpp/XmppCtx.h"
#include "core/xmpp/XmppStanza.h"

#include <cstring>

namespace {

// Turns a failed lookup into a null pointer, so callers can pass library results straight in. The
// handle takes an extra reference; a caller that owns one must still release it.
std::unique_ptr<CppStanza> wrap(XmppCtx* ctx, XmppStanza* node)
{
    if (!node)
        return nullptr;
    return std::make_unique<CppStanza>(ctx, node);
}

// Appends a text node to parent. The tree keeps the text itself (without the
// characters XML forbids) and writes it escaped, or in CDATA sections when it
// holds markup.
void appendTextNode(XmppCtx* ctx, XmppStanza* parent, const std::string& text)
{
    XmppStanza* node = XmppStanza_New(ctx);
    if (!node)
        return;
    // The size goes along with the pointer, so the text does not have to end at its first zero
    // byte.
    if (NeedsCData(text))
        XmppStanza_SetCDataText(node, text.data(), text.size());
    else
        XmppStanza_SetTextWithSize(node, text.data(), text.size());
    XmppStanza_AddChild(parent, node);
    // The parent holds the node by now; without this release the creation reference would leak.
    XmppStanza_Release(node);
}

// Takes over a buffer the library allocated: it is copied, then given back through the same
// context's allocator, not with free or delete.
std::string takeText(XmppCtx* ctx, char* text, size_t len)
{
    if (!text)
        return std::string();
    std::string out(text, len);
    XmppCtx_Free(ctx, text);
    return out;
}

std::string joinedText(XmppCtx* ctx, XmppStanza* node)
{
    size_t len = 0;
    char* text = XmppStanza_GetText(node, &len);
    return takeText(ctx, text, len);
}

} // namespace

CppStanza::CppStanza(XmppCtx* ctx) : m_ctx(ctx), m_node(XmppStanza_New(ctx)) {}

// Adds a reference and copies nothing, so changes made through this handle show in every other
// handle on the node.
CppStanza::CppStanza(XmppCtx* ctx, XmppStanza* node)
    : m_ctx(ctx), m_node(node ? XmppStanza_Clone(node) : nullptr)
{}

CppStanza::~CppStanza()
{
    if (m_node)
        XmppStanza_Release(m_node);
}

std::unique_ptr<CppStanza> CppStanza::AddChild(const std::string& name)
{
    if (!m_node)
        return nullptr;
    XmppStanza* child = XmppStanza_New(m_ctx);
    if (!child)
        return nullptr;
    XmppStanza_SetName(child, name.c_str());
    XmppStanza_AddChild(m_node, child);
    auto out = wrap(m_ctx, child);
    // Of the three references, those of the tree and the returned handle remain. The child
    // outlives the handle as long as its parent does.
    XmppStanza_Release(child);
    return out;
}

void CppStanza::SetAttribute(const std::string& name, const std::string& value)
{
    if (m_node)
        XmppStanza_SetAttribute(m_node, name.c_str(), value.c_str());
}

void CppStanza::AddTextChild(const std::string& name, const std::string& text)
{
    if (!m_node)
        return;
    XmppStanza* child = XmppStanza_New(m_ctx);
    if (!child)
        return;
    XmppStanza_SetName(child, name.c_str());
    // If no text node can be made, the element is still added, only empty.
    appendTextNode(m_ctx, child, text);
    XmppStanza_AddChild(m_node, child);
    XmppStanza_Release(child);
}

void CppStanza::AddText(const std::string& text)
{
    if (m_node)
        appendTextNode(m_ctx, m_node, text);
}

std::unique_ptr<CppStanza> CppStanza::GetChild(const std::string& name) const
{
    // Only elements are searched for children; a handle on a text node gives null.
    if (!m_node || !XmppStanza_IsTag(m_node))
        return nullptr;
    return wrap(m_ctx, XmppStanza_GetChildByName(m_node, name.c_str()));
}

std::unique_ptr<CppStanza> CppStanza::GetChildByPath(const std::string& path) const
{
    if (!m_node || !XmppStanza_IsTag(m_node))
        return nullptr;
    return wrap(m_ctx, XmppStanza_GetChildByPath(m_node, path.c_str()));
}

// Has no element test, unlike the child lookups: it must step from and onto text nodes, or a walk
// would stop at the first white space.
std::unique_ptr<CppStanza> CppStanza::NextSibling() const
{
    if (!m_node)
        return nullptr;
    return wrap(m_ctx, XmppStanza_GetNext(m_node));
}

std::string CppStanza::GetChildText(const char* name) const
{
    if (!name || !m_node || !XmppStanza_IsTag(m_node))
        return std::string();
    XmppStanza* child = XmppStanza_GetChildByName(m_node, name);
    // The caller cannot tell a missing child from one without text; GetChild shows the difference.
    if (!child)
        return std::string();
    return joinedText(m_ctx, child);
}

std::string CppStanza::GetText() const
{
    if (!m_node)
        return std::string();
    return joinedText(m_ctx, m_node);
}

bool CppStanza::IsMessage() const
{
    const char* name = GetName();
    // The null test comes first because strcmp must not be given a null pointer.
    return name && std::strcmp(name, "message") == 0;
}

bool CppStanza::IsError() const
{
    const char* type = GetType();
    return type && std::strcmp(type, "error") == 0;
}

std::unique_ptr<CppStanza> CppStanza::Copy() const
{
    XmppStanza* copy = m_node ? XmppStanza_Copy(m_node) : nullptr;
    if (!copy) {
        // The result is never a null pointer, so callers may use it unchecked, though its node can
        // be null if creation fails too.
        auto empty = std::make_unique<CppStanza>(m_ctx);
        return empty;
    }
    auto out = wrap(m_ctx, copy);
    // The handle has its own reference on the copy; keeping this one as well would leak the whole
    // copied tree.
    XmppStanza_Release(copy);
    return out;
}

const char* CppStanza::GetAttribute(const char* name) const
{
    return m_node && XmppStanza_IsTag(m_node) ? XmppStanza_GetAttribute(m_node, name) : nullptr;
}

const char* CppStanza::GetName() const
{
    return m_node ? XmppStanza_GetName(m_node) : nullptr;
}

const char* CppStanza::GetId() const
{
    return GetAttribute("id");
}

const char* CppStanza::GetType() const
{
    return GetAttribute("type");
}

std::string CppStanza::AttributeText(const char* name) const
{
    const char* value = GetAttribute(name);
    // A missing attribute and an empty one both give empty text; use GetAttribute where that
    // matters.
    return value ? value : std::string();
}

void CppStanza::SetName(const std::string& name)
{
    if (m_node)
        XmppStanza_SetName(m_node, name.c_str());
}

void CppStanza::SetId(const std::string& id)
{
    if (m_node)
        XmppStanza_SetId(m_node, id.c_str());
}

void CppStanza::SetType(const std::string& type)
{
    if (m_node)
        XmppStanza_SetType(m_node, type.c_str());
}

void CppStanza::SetTo(const std::string& to)
{
    if (m_node)
        XmppStanza_SetAttribute(m_node, "to", to.c_str());
}

void CppStanza::SetFrom(const std::string& from)
{
    if (m_node)
        XmppStanza_SetAttribute(m_node, "from", from.c_str());
}

std::string CppStanza::ToText() const
{
    if (!m_node)
        return std::string();
    char* text = nullptr;
    size_t len = 0;
    // Any result but 0 counts as failure, and the text pointer is not looked at then.
    if (XmppStanza_ToText(m_node, &text, &len) != 0)
        return std::string();
    return takeText(m_ctx, text, len);
}

bool CppStanza::IsElement() const
{
    return m_node && XmppStanza_IsTag(m_node);
}

void ForEachAtPath(const CppStanza& root, const std::string& path,
                   const std::function<void(const CppStanza&)>& fn)
{
    // The path is used only to find the start; later siblings are not matched by name. If it
    // reaches a in a, white space, b, then fn runs for a and b. The next sibling is read after fn
    // returns, and the handle passed to fn ends with that step, so fn must not keep its address.
    for (auto node = root.GetChildByPath(path); node; node = node->NextSibling()) {
        // White space between elements arrives as text nodes; only elements count.
        if (node->IsElement())
            fn(*node);
    }
}
