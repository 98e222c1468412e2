/*
 * Defines the interfaces' destructors out of line, which gives their virtual tables one home
 * instead of a copy wherever the header is included.
 */
#include "sdk/litework/chat/ilw_work_task2chat.h"

namespace ov {
namespace litework {

ILWRequestWorkTask2Chat::~ILWRequestWorkTask2Chat() = default;
ILWResponseWorkTask2Chat::~ILWResponseWorkTask2Chat() = default;
ILWRequestWorkChatOnlineCount::~ILWRequestWorkChatOnlineCount() = default;
ILWResponseWorkChatOnlineCount::~ILWResponseWorkChatOnlineCount() = default;

} // namespace litework
} // namespace ov
