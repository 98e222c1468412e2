/*
 * Forwards each search to a manager of the signed-in client and hands back its result unchanged.
 * The managers are fetched anew at each call, so the source holds no state of its own.
 */
#include "client/contacts/ContactSearchSource.h"

#include "client/contacts/ContactsCore_p.h"
#include "core/client/OrganizationMngr.h"
#include "core/client/UserMngr.h"

namespace {

class CoreSearchSource : public ContactSearchSource {
public:
    std::vector<Orvan::FriendInfo> friends(const std::string& key) override
    {
        return QtOrvanClient::instance()->UsrMngr()->SearchForFriends(key);
    }
    std::vector<Orvan::MemberNameUid> members(const std::string& key, size_t most) override
    {
        return QtOrvanClient::instance()->OrgMngr()->SearchForMembers(key, most);
    }
    std::vector<Orvan::RoomInfo> roomsOfUser(uint32_t uid) override
    {
        return contacts::im()->GetUserInGrpRooms(uid);
    }
    std::vector<Orvan::RoomInfo> roomsByName(const std::string& key) override
    {
        return contacts::im()->GetGroupChatByNameKey(key);
    }
};

} // namespace

ContactSearchSource* ContactSearchSource::core()
{
    // Built at the first call and kept until the program ends; callers share it and must not
    // delete it.
    static CoreSearchSource source;
    return &source;
}
