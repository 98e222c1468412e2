/*
 * Constructs the event under its own type id, LITEWORK_REPLY_UP_IMG.
 */
#include "core/litework/LiteWorkReplyUpImgEvent.h"

LiteWorkReplyUpImgEvent::LiteWorkReplyUpImgEvent() : OrvanEvent(LITEWORK_REPLY_UP_IMG) {}

LiteWorkReplyUpImgEvent::~LiteWorkReplyUpImgEvent() = default;
