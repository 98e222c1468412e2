/*
 * Turns a room's member events into plain data: which list change to make and which tip to show.
 * interpretMemberChange sorts out events that change nothing, then added or removed picks the
 * action and the wording. Membership and names come in through callbacks and nothing is kept
 * between calls, so the result depends only on what the caller passes.
 */
#include "client/conversation/GroupChatRules.h"

#include <QCoreApplication>

namespace GroupChatRules {

namespace {

QString tr(const char* text)
{
    // The strings are looked up under the window's context, so their translations must be filed
    // under GroupChatWnd.
    return QCoreApplication::translate("GroupChatWnd", text);
}

// The names of the users the change concerns (joined, or leaving, the list):
// at most three, joined by ",", "..." after them when more than three users
// are named; empty when none is concerned.
QString concernedNames(const MemberChangeInput& in, const std::function<bool(uint32_t)>& isMember,
                       const std::function<QString(uint32_t)>& nameOf)
{
    QStringList names;
    for (const uint32_t uid : in.uids) {
        // For type 1 a user already in the list is skipped, for type 0 one who is not in it. An
        // event that was already applied therefore yields no names and no tip.
        if (isMember(uid) == (in.type == 1))
            continue;
        names << nameOf(uid);
        if (names.size() == 3)
            break;
    }
    if (names.isEmpty())
        return QString();
    QString joined = names.join(QLatin1Char(','));
    // Counts the users named by the event, not the names kept: four users of whom three are
    // already members give "A...".
    if (in.uids.size() > 3)
        joined += tr("...");
    return joined;
}

MemberChange added(const MemberChangeInput& in, uint32_t actor, const QString& names, bool meOutside,
                   const QString& actorName)
{
    MemberChange change;
    // With one user, names is exactly that user's name and can go into the list. With more it may
    // be cut to three, so the list is read again.
    if (in.uids.size() == 1) {
        change.action = MemberChange::AddOne;
        change.uid = in.uids.front();
        change.name = names;
    } else {
        change.action = MemberChange::Reload;
    }
    if (meOutside)
        change.tip = tr("%1邀请您加入了群聊").arg(actorName);
    else if (actor == in.me)
        change.tip = tr("您邀请%1加入了群聊").arg(names);
    else
        change.tip = tr("%1邀请%2加入了群聊").arg(actorName, names);
    return change;
}

MemberChange removed(const MemberChangeInput& in, uint32_t actor, const QString& names,
                     const QString& actorName)
{
    MemberChange change;
    if (in.uids.size() != 1) {
        change.action = MemberChange::Reload;
        change.tip =
            actor == in.me ? tr("您将%1移出了群聊").arg(names) : tr("%1将%2移出群聊").arg(actorName, names);
        return change;
    }
    const uint32_t gone = in.uids.front();
    change.action = MemberChange::RemoveOne;
    change.uid = gone;
    // The order matters. With me = 7 and user 7 gone, actor 7 means an own leave, while actor 9
    // means being removed by 9, which stays RemoveOne. User 9 removed by actor 9 left of his own
    // accord.
    if (gone == in.me && actor == in.me) {
        change.action = MemberChange::OwnLeave;
        change.tip = tr("您已成功退出群聊。");
    } else if (gone == in.me) {
        change.tip = tr("%1将您移出了群聊").arg(actorName);
    } else if (actor == in.me) {
        change.tip = tr("您将%1移出了群聊").arg(names);
    } else if (actor == gone) {
        change.tip = tr("%1退出了群聊").arg(actorName);
    } else {
        change.tip = tr("%1将%2移出群聊").arg(actorName, names);
    }
    return change;
}

} // namespace

QString titleFromMembers(const QStringList& names, int memberCount)
{
    // mid accepts fewer than three names. The dots follow memberCount, so three names with a count
    // of 5 give "A,B,C...".
    QString title = names.mid(0, 3).join(QLatin1Char(','));
    if (memberCount > 3)
        title += tr("...");
    return title;
}

QString renameTo(const QString& field, const QString& currentName)
{
    const QString name = field.trimmed();
    return name == currentName ? QString() : name;
}

MemberChange interpretMemberChange(const MemberChangeInput& in, const std::function<bool(uint32_t)>& isMember,
                                   const std::function<QString(uint32_t)>& nameOf)
{
    // Replaced before any comparison, so an actor of 0 also counts as the user himself when a
    // request fails.
    const uint32_t actor = in.actor == 0 ? in.me : in.actor;
    if (in.type != 0 && in.type != 1)
        return MemberChange{};
    // An event naming nobody reports a failed request, which concerns only the one who made it;
    // another actor's is ignored.
    if (in.uids.empty()) {
        if (actor != in.me)
            return MemberChange{};
        MemberChange failed;
        failed.action = MemberChange::Failed;
        failed.tip = tr("操作失败（错误码 : ") + QString::number(in.err) + tr("）");
        return failed;
    }
    const QString names = concernedNames(in, isMember, nameOf);
    if (names.isEmpty())
        return MemberChange{};
    const QString actorName = nameOf(actor);
    // The user's own membership is read from the list before the change, so the caller must
    // interpret the event before updating its list.
    if (in.type == 1)
        return added(in, actor, names, !isMember(in.me), actorName);
    return removed(in, actor, names, actorName);
}

} // namespace GroupChatRules
