/*
 * Opens profile cards so that a second request for the same key shows the existing window. Each
 * opener builds a key, asks the registry for a window, and only on a miss creates and registers a
 * new card. A static initialiser installs the object that serves the personal card interface for
 * the rest of the program.
 */
#include "client/dialogs/CardOpeners.h"

#include "client/dialogs/CardWndRegistry.h"
#include "client/dialogs/OrgCard.h"
#include "client/dialogs/PersonalCard.h"

namespace {

// The card registered under the key, raised; false when there is none.
bool raise(CardWndRegistry* registry, const std::string& key)
{
    // A missing entry and a widget that is not a BaseWnd both yield null, and the caller then
    // makes a new card.
    auto* card = qobject_cast<BaseWnd*>(registry->findCardWnd(key));
    if (!card)
        return false;
    card->show();
    return true;
}

void registerAndShow(CardWndRegistry* registry, const std::string& key, BaseWnd* card)
{
    registry->registerCardWnd(key, card);
    card->show();
}

CardWndRegistry* personalCards()
{
    return CardWndRegistry::instance(CardWndRegistry::PersonalCards, true);
}

// The personal cards behind openPersonalCard, installed wherever this
// component is linked in (the program links every component whole).
class PersonalCardWindows : public IProfileCards {
public:
    void openPersonalCard(uint32_t uid, uint32_t groupId, uint64_t memberId) override
    {
        // A member without a user id has uid 0 and is keyed by the member id instead.
        const std::string key = CardWndRegistry::key(uid != 0 ? uid : memberId);
        if (raise(personalCards(), key))
            return;
        std::vector<unsigned> groups;
        // Group 0 means no group, so the card gets an empty list and not a list holding 0.
        if (groupId != 0)
            groups.push_back(groupId);
        registerAndShow(personalCards(), key, new PersonalCard(uid, groups, memberId));
    }
    void openCardMsgProfile(const std::string& msgId, int cardId, int cardKind) override
    {
        // A signed card id widened with its sign.
        const std::string key = CardWndRegistry::key(static_cast<uint64_t>(static_cast<int64_t>(cardId)));
        // The widening turns a card id of -5 into the key 18446744073709551611.
        if (!raise(personalCards(), key))
            registerAndShow(personalCards(), key, new PersonalCard(msgId, cardId, cardKind));
    }
};

const bool g_cardOpenersInstalled = [] {
    // Static, because setProfileCards receives only its address and the object must outlive this
    // initialiser.
    static PersonalCardWindows windows;
    setProfileCards(&windows);
    return true;
}();

} // namespace

void openPersonalCardWithGroups(uint32_t uid, const std::vector<unsigned>& groupIds)
{
    // Same key as openPersonalCard uses for a non-zero uid, so a card opened either way is found
    // by the other.
    const std::string key = CardWndRegistry::key(uid);
    if (!raise(personalCards(), key))
        registerAndShow(personalCards(), key, new PersonalCard(uid, groupIds, 0));
}

void openOrgCard(unsigned rootGroupId, const QString& name)
{
    // Organisation cards have their own registry, so a group and a user with equal numbers do not
    // share a key.
    CardWndRegistry* registry = CardWndRegistry::instance(CardWndRegistry::OrgCards, true);
    const std::string key = CardWndRegistry::key(rootGroupId);
    if (raise(registry, key))
        return;
    auto* card = new OrgCard(rootGroupId, name);
    card->setWindowTitle(QObject::tr("组织信息"));
    // Title and counts are set before the card is first shown.
    card->fillCounts();
    registerAndShow(registry, key, card);
}

// Uses no registry: every call opens another window, even for the same group.
void openGrpCard(unsigned groupId, const QString& name)
{
    (new GrpCard(groupId, name))->show();
}
