/*
 * Fixes the event type and leaves the body empty for a raiser.
 */
#include "core/messaging/TopicChangedEvent.h"

TopicChangedEvent::TopicChangedEvent() : OrvanEvent(ROOM_TOPIC_CHANGED) {}

TopicChangedEvent::~TopicChangedEvent() = default;
