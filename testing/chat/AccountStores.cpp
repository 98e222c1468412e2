/*
 * Seeds and looks up the stores of a client's account for tests, working through the client's own
 * data model. dataModel() is the single way in: the accessors hand out its stores and file paths,
 * and the seeding functions build core records and save them through its user store. An
 * organisation is first assembled in memory from the plain seed structs, then saved whole by
 * storeOrganisation(), which also takes a ready-made structure.
 */
#include "testing/chat/AccountStores_p.h"
#include "testing/chat/OrgStore.h"

#include "core/client/OrvanClient.h"
#include "core/cms/CMSData.h"
#include "core/db/OrvanDataModel.h"

namespace ovtest {

namespace {

// The client keeps its data model to its managers; tests seed through it.
struct DataModelAccess : OrvanClient {
    using OrvanClient::DataModel;
};

OrvanDataModel& dataModel(OrvanClient& client)
{
    // A using-declaration changes access but not the class a member belongs to. So the pointer
    // named through DataModelAccess is still a pointer to a member of OrvanClient and applies to a
    // plain client without a cast.
    return *(client.*(&DataModelAccess::DataModel))();
}

} // namespace

MsgDB& accountMsgDB(OrvanClient& client)
{
    return dataModel(client).GetMsgDB();
}

void addAccountFriends(OrvanClient& client, const std::vector<std::pair<uint32_t, std::string>>& friends)
{
    UserDB& users = dataModel(client).GetUserDB();
    // The new friends are appended to the stored list, so the list saved holds the earlier ones
    // too. Nothing is merged by uid: one added twice is in it twice.
    std::vector<Orvan::FriendInfo> list = users.GetFriendList();
    for (const auto& [uid, name] : friends) {
        Orvan::FriendInfo info;
        info.uid = uid;
        info.name = name;
        list.push_back(info);
    }
    users.SaveFriendList(list);
}

LwSwapDB& accountLwSwapDB(OrvanClient& client)
{
    return dataModel(client).GetLwSwapDB();
}

std::string accountPhotoPath(OrvanClient& client, uint32_t uid)
{
    return dataModel(client).GetUserPhotoPath(uid);
}

std::string accountImagePath(OrvanClient& client, const std::string& name)
{
    return dataModel(client).GetImageFilePath(name, ".png");
}

void addAccountOrg(OrvanClient& client, const SeedOrg& seed)
{
    CMSData::org_t org;
    org.orgid = seed.orgid;
    org.grpid = seed.rootGroup;
    org.name = seed.name;
    org.admins = seed.admins;
    org.invite_flag = seed.inviteFlag;
    org.group.grpid = seed.rootGroup;
    org.group.name = seed.name;
    CMSData::group_t sub;
    sub.grpid = seed.subGroup;
    sub.pid = seed.rootGroup;
    sub.name = seed.subName;
    for (const SeedMember& m : seed.members) {
        CMSData::member_t member;
        member.mid = m.mid;
        member.orgid = seed.orgid;
        member.uid = m.uid;
        member.name = m.name;
        member.udata_realname = m.userName;
        member.custom_data = CMSData::CustomListToJson(m.custom);
        org.group.members.push_back(member);
        if (m.inSubGroup)
            sub.members.push_back(member);
    }
    // The sub-group is copied into the tree here, so it has to be filled by then. With id 0 it is
    // dropped, and members marked for it stay in the root group alone.
    if (seed.subGroup != 0)
        org.group.children.push_back(sub);
    storeOrganisation(client, org);
}

void storeOrganisation(OrvanClient& client, const CMSData::org_t& org)
{
    dataModel(client).GetUserDB().SaveOrgStruct(org);
}

} // namespace ovtest
