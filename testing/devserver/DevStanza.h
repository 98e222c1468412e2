#pragma once

#include "testing/xmpp/XmlElement.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Addresses and stanza pieces of the development IM service.
namespace devserver {

std::string Jid(uint32_t uid);            // "<uid>@<domain>"
std::string Component(const char* label); // "<label>.<domain>"
std::string RoomJid(const std::string& node);
// The user id of a user JID (its leading digits); 0 for any other address.
uint32_t UidOf(const std::string& jid);
// The leading decimal number of a text (a user name, a group JID); 0 when there is none.
uint32_t ToUid(const std::string& text);
// The node of a room JID; empty for any other address.
std::string RoomNodeOf(const std::string& jid);
// A fresh message or request id: 32 upper-case hexadecimal digits.
std::string NewId();
// Random bytes, and the MD5 of a text, as hexadecimal digits.
std::string RandomHex(size_t bytes, bool upper);
std::string Md5Hex(const std::string& text, bool upper);
// Milliseconds since the epoch.
uint64_t NowMs();

ovtest::XmlElement Element(const std::string& name, std::map<std::string, std::string> attrs = {},
                           std::vector<ovtest::XmlElement> children = {});
ovtest::XmlElement TextElement(const std::string& name, const std::string& text);
ovtest::XmlElement Action(const std::string& cls, const std::string& method,
                          std::vector<ovtest::XmlElement> children = {});
// The text of a child at a path, empty when it is missing.
std::string TextAt(const ovtest::XmlElement& e, const std::string& path);
// Sets the text child's value, adding the child when it is missing.
void SetText(ovtest::XmlElement& e, const std::string& name, const std::string& text);
// A message that the service pushes, without asking for an acknowledgement.
ovtest::XmlElement Push(const std::string& type, const std::string& from, const std::string& to,
                        ovtest::XmlElement action);
// An iq result to a request, sent from the given address.
std::string ResultFrom(const ovtest::XmlElement& request, const std::string& from, const std::string& inner);

} // namespace devserver
