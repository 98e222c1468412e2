#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

// What a group window makes of its room's events and of the user's input,
// without widgets: titles, member-change tips, the rename field and the
// mention-all limit. GUI thread.
namespace GroupChatRules {

// "@ All" is offered up to this many members.
constexpr int kMentionAllLimit = 50;
// The rename field's length.
constexpr int kRoomNameLength = 20;

// The title of a room without a name of its own: the first three member
// names joined by ",", then "..." when the room has more than three members.
QString titleFromMembers(const QStringList& names, int memberCount);

// The name a rename field sends, or an empty text when it sends nothing: an
// empty or blank field, or the current name.
QString renameTo(const QString& field, const QString& currentName);

// A member change of the room (added or removed users, by the actor) as the
// window applies it.
struct MemberChange {
    enum Action {
        Nothing,   // no member changed: no tip, no update
        Failed,    // the user's own request failed: the tip only
        AddOne,    // add uid with name to the list
        RemoveOne, // take uid off the list
        Reload,    // read the whole list again
        OwnLeave,  // the user left: tell him and close
    };
    Action action = Nothing;
    QString tip;
    uint32_t uid = 0;
    QString name;
};

struct MemberChangeInput {
    int type = 0; // 1 added, 0 removed
    std::vector<uint32_t> uids;
    uint32_t actor = 0; // 0: the signed-in user
    int err = 0;
    uint32_t me = 0;
};

// Reads a member change against the list as it stands before it; nameOf
// gives a user's stored name. A removal naming several users reloads the
// list, so every one of them leaves it.
MemberChange interpretMemberChange(const MemberChangeInput& in, const std::function<bool(uint32_t)>& isMember,
                                   const std::function<QString(uint32_t)>& nameOf);

} // namespace GroupChatRules
