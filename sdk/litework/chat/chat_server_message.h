#pragma once

#include "sdk/litework/chat/ichat_server_message.h"

#include <json/value.h>

#include <string>

namespace ov {
namespace litework {

class CChatServerMessage : public IChatServerMessage {
public:
    const char* text() override { return m_text.c_str(); }
    // Replaces the text with the value written by the styled writer.
    void store(const Json::Value& message);

private:
    std::string m_text;
};

} // namespace litework
} // namespace ov
