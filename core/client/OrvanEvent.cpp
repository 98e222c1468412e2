/*
 * Builds an event from its type number and destroys it through Delete().
 */
#include "core/client/OrvanEvent.h"

OrvanEvent::OrvanEvent(int type) : m_type(type) {}

OrvanEvent::~OrvanEvent() = default;

void OrvanEvent::Delete()
{
    delete this;
}
