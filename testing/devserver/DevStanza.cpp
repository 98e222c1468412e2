/*
 * Builds and takes apart the addresses and XML pieces of the IM service, and makes the ids,
 * digests and times that go with them. The address functions share kDomain, so what Jid and
 * RoomJid build is what UidOf and RoomNodeOf accept. The element builders nest: Push wraps an
 * action in a message with a fresh id, while ResultFrom writes its reply directly as text.
 */
#include "testing/devserver/DevStanza.h"

#include "testing/devserver/DevSeed.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <chrono>
#include <cstdio>

namespace devserver {

std::string Jid(uint32_t uid)
{
    return std::to_string(uid) + "@" + kDomain;
}

std::string Component(const char* label)
{
    return std::string(label) + "." + kDomain;
}

std::string RoomJid(const std::string& node)
{
    return node + "@" + Component("conference");
}

// The resource after '/' is dropped and the domain must match exactly, so a room address gives 0
// even when its node is a number.
uint32_t UidOf(const std::string& jid)
{
    const std::string bare = jid.substr(0, jid.find('/'));
    const size_t at = bare.find('@');
    if (at == std::string::npos || at == 0 || bare.substr(at + 1) != kDomain)
        return 0;
    return ToUid(bare);
}

// Reading stops at the first character that is no digit, so "12@x" gives 12. The range is checked
// after each digit, which keeps the 64-bit sum from overflowing: 4294967295 passes, 4294967296
// gives 0.
uint32_t ToUid(const std::string& text)
{
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            break;
        value = value * 10 + static_cast<uint64_t>(c - '0');
        if (value > UINT32_MAX)
            return 0;
    }
    return static_cast<uint32_t>(value);
}

std::string RoomNodeOf(const std::string& jid)
{
    const std::string bare = jid.substr(0, jid.find('/'));
    const size_t at = bare.find('@');
    if (at == std::string::npos || at == 0 || bare.substr(at + 1) != Component("conference"))
        return std::string();
    return bare.substr(0, at);
}

namespace {

std::string Hex(const unsigned char* bytes, size_t size, bool upper)
{
    std::string text;
    // Two digits and the terminating null that snprintf writes.
    char pair[3];
    for (size_t i = 0; i < size; ++i) {
        std::snprintf(pair, sizeof pair, upper ? "%02X" : "%02x", bytes[i]);
        text += pair;
    }
    return text;
}

} // namespace

std::string NewId()
{
    return RandomHex(16, true);
}

std::string RandomHex(size_t bytes, bool upper)
{
    std::vector<unsigned char> raw(bytes);
    RAND_bytes(raw.data(), static_cast<int>(raw.size()));
    return Hex(raw.data(), raw.size(), upper);
}

std::string Md5Hex(const std::string& text, bool upper)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(text.data(), text.size(), digest, &size, EVP_md5(), nullptr);
    return Hex(digest, size, upper);
}

// This is wall-clock time, which jumps when the system clock is set, so it suits timestamps rather
// than measuring durations.
uint64_t NowMs()
{
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::system_clock::now().time_since_epoch())
                                     .count());
}

ovtest::XmlElement Element(const std::string& name, std::map<std::string, std::string> attrs,
                           std::vector<ovtest::XmlElement> children)
{
    ovtest::XmlElement e;
    e.name = name;
    e.attrs = std::move(attrs);
    e.children = std::move(children);
    return e;
}

ovtest::XmlElement TextElement(const std::string& name, const std::string& text)
{
    ovtest::XmlElement e;
    e.name = name;
    e.text = text;
    return e;
}

ovtest::XmlElement Action(const std::string& cls, const std::string& method,
                          std::vector<ovtest::XmlElement> children)
{
    return Element("action", {{"class", cls}, {"method", method}}, std::move(children));
}

std::string TextAt(const ovtest::XmlElement& e, const std::string& path)
{
    const ovtest::XmlElement* found = e.find(path);
    return found ? found->text : std::string();
}

// Only the first direct child of that name is changed. Its own children are dropped, so that the
// element holds nothing but the text.
void SetText(ovtest::XmlElement& e, const std::string& name, const std::string& text)
{
    for (ovtest::XmlElement& child : e.children) {
        if (child.name == name) {
            child.text = text;
            child.children.clear();
            return;
        }
    }
    e.children.push_back(TextElement(name, text));
}

ovtest::XmlElement Push(const std::string& type, const std::string& from, const std::string& to,
                        ovtest::XmlElement action)
{
    return Element("message", {{"type", type}, {"id", NewId()}, {"from", from}, {"to", to}, {"ask", "false"}},
                   {std::move(action)});
}

// The id and addresses are escaped here, but inner goes in as it stands: callers must pass
// well-formed XML with its texts already escaped. The echoed id lets the requester match the
// reply.
std::string ResultFrom(const ovtest::XmlElement& request, const std::string& from, const std::string& inner)
{
    using ovtest::XmlEscape;
    return "<iq type='result' id='" + XmlEscape(request.attr("id")) + "' from='" + XmlEscape(from) +
           "' to='" + XmlEscape(request.attr("from")) + "'>" + inner + "</iq>";
}

} // namespace devserver
