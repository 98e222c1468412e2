#pragma once

#include "client/app/WndRegistry.h"

#include <cstdint>
#include <string>

// Keeps at most one window per key (the decimal text of a 64-bit id) for one
// kind of window, placed in the registry's cascade; after the last one closed,
// the next takes its size. Windows are not owned. GUI thread.
class CardWndRegistry : public WndRegistry {
public:
    enum Kind { PersonalCards, OrgCards, RosterRequests, KindCount };

    // With create, a missing registry is made; without, null while none exists.
    static CardWndRegistry* instance(Kind kind, bool create);
    // "%llu" of the id.
    static std::string key(uint64_t id);

    void registerCardWnd(const std::string& key, QWidget* wnd) { add(key, wnd); }
    QWidget* findCardWnd(const std::string& key) const { return find(key); }
    // False when no entry has the key; otherwise the window's normal size is
    // kept for the next window.
    bool unregisterCardWnd(const std::string& key) { return remove(key); }

    QSize lastClosedSize() const { return defaultSize(); }
};
