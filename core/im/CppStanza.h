#pragma once

#include "core/base/CoreExport.h"

#include <functional>
#include <memory>
#include <string>

struct XmppCtx;
struct XmppStanza;

// Handle on one node of the XMPP stanza tree; owns exactly one reference.
// Texts added here are stored as given (less the characters XML forbids) and
// written in CDATA sections when they hold markup; attribute values are stored
// as given and escaped by the tree's serialiser.
class ORVANCORE_API CppStanza {
public:
    // A new empty node of the context.
    explicit CppStanza(XmppCtx* ctx);
    // A new reference on an existing node.
    CppStanza(XmppCtx* ctx, XmppStanza* node);
    virtual ~CppStanza();
    CppStanza(const CppStanza&) = delete;
    CppStanza& operator=(const CppStanza&) = delete;

    // Appends a new element and returns a wrapper on it.
    std::unique_ptr<CppStanza> AddChild(const std::string& name);
    void SetAttribute(const std::string& name, const std::string& value);
    // Appends <name>text</name>, the text in CDATA sections when NeedsCData.
    void AddTextChild(const std::string& name, const std::string& text);
    void AddText(const std::string& text);

    std::unique_ptr<CppStanza> GetChild(const std::string& name) const;
    std::unique_ptr<CppStanza> GetChildByPath(const std::string& path) const;
    std::unique_ptr<CppStanza> NextSibling() const;
    // Joined text of the first child element with the name; empty when none.
    std::string GetChildText(const char* name) const;
    std::string GetText() const;
    bool IsMessage() const;
    bool IsError() const;
    // A wrapper on a deep copy of this element (an empty element when the
    // copy cannot be made).
    std::unique_ptr<CppStanza> Copy() const;

    // Direct access to the node: values as stored, null when missing.
    const char* GetAttribute(const char* name) const;
    const char* GetName() const;
    const char* GetId() const;
    const char* GetType() const;
    // The attribute as text; empty when missing.
    std::string AttributeText(const char* name) const;
    // Set directly on the node (identifiers, fixed words and JIDs).
    void SetName(const std::string& name);
    void SetId(const std::string& id);
    void SetType(const std::string& type);
    void SetTo(const std::string& to);
    void SetFrom(const std::string& from);
    // Serialised XML; empty when it cannot be written.
    std::string ToText() const;
    bool IsElement() const;

    XmppStanza* Node() const { return m_node; }
    XmppCtx* Context() const { return m_ctx; }

private:
    XmppCtx* m_ctx;
    XmppStanza* m_node;
};

// Calls fn for the first element reached by the path under root and for every
// element that follows it among its siblings, in document order.
ORVANCORE_API void ForEachAtPath(const CppStanza& root, const std::string& path,
                                 const std::function<void(const CppStanza&)>& fn);
