#pragma once

#include <functional>
#include <map>

// A control's notification table: notification id -> (object, member function).
template <typename Sender> class IEventHandler {
public:
    virtual ~IEventHandler() = default;

    // Registers obj->fn for the id; an id that already has a handler keeps it.
    template <typename T> void RegisterHandler(int id, T* obj, void (T::*fn)(Sender*))
    {
        m_handlers.emplace(id, [obj, fn](Sender* sender) { (obj->*fn)(sender); });
    }
    bool HasHandler(int id) const { return m_handlers.count(id) != 0; }

    // Calls the id's handler once, if there is one.
    void Notify(int id, Sender* sender)
    {
        const auto it = m_handlers.find(id);
        if (it != m_handlers.end())
            it->second(sender);
    }

private:
    std::map<int, std::function<void(Sender*)>> m_handlers;
};
