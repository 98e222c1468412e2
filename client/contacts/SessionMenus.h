#pragma once

#include <memory>

class Menu;
class QAction;
class SessionView;
struct SessionData;

// The session list's context menus, one per room type, wired to the list
// controller's slots, and their state for the row they open on: pin texts
// from the row, entries enabled by presence and membership.
class SessionMenus {
public:
    explicit SessionMenus(SessionView* view);
    ~SessionMenus();

    // The menu of the row's room type made ready for the row; null for a type
    // without one.
    Menu* prepare(const SessionData& s, bool online, bool member);

private:
    struct Entries;
    void buildSingle(SessionView* view);
    void buildGroup(SessionView* view);
    void buildBulletin(SessionView* view);
    void buildDevice(SessionView* view);
    void buildService(SessionView* view);
    void buildMass(SessionView* view);

    std::unique_ptr<Entries> m_e;
};
