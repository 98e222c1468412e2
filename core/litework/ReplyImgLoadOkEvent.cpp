/*
 * Sets the LITEWORK_REPLY_IMG_DOWN type in the base; both strings start empty.
 */
#include "core/litework/ReplyImgLoadOkEvent.h"

ReplyImgLoadOkEvent::ReplyImgLoadOkEvent() : OrvanEvent(LITEWORK_REPLY_IMG_DOWN) {}

ReplyImgLoadOkEvent::~ReplyImgLoadOkEvent() = default;
