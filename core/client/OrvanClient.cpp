#include "core/client/OrvanClient.h"

#include "core/client/OrvanEvent.h"

OrvanClient::OrvanClient() = default;

OrvanClient::~OrvanClient() = default;

void OrvanClient::NotifyEvent(OrvanEvent* event)
{
    if (event)
        event->Delete();
}

void OrvanClient::Delete()
{
    delete this;
}
