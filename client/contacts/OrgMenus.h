#pragma once

#include <memory>

class Menu;
class OrgView;
class QAction;
struct OrgGroupNode;
struct OrgMemberNode;

// The organisation tree's five context menus, wired to the controller's
// slots, made ready for the row they open on: visibility by rights and
// restriction, enabled by presence, the pin entry's text from the row.
class OrgMenus {
public:
    explicit OrgMenus(OrgView* view);
    ~OrgMenus();

    struct GroupState {
        bool organisation = false;
        bool admin = false;
        bool limited = false;
        bool online = false;
    };
    Menu* prepareGroup(const OrgGroupNode& group, const GroupState& state);
    struct MemberState {
        bool self = false;
        bool joined = true;
        bool friendOf = false;
        bool mayInvite = false;
        bool online = false;
    };
    Menu* prepareMember(const OrgMemberNode& member, const MemberState& state);

private:
    struct Entries;
    void buildOrg(OrgView* view);
    void buildDepartment(OrgView* view);
    void buildMembers(OrgView* view);

    std::unique_ptr<Entries> m_e;
};
