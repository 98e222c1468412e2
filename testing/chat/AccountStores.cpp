#include "testing/chat/AccountStores_p.h"

#include "core/client/OrvanClient.h"
#include "core/db/OrvanDataModel.h"

namespace ovtest {

namespace {

// The client keeps its data model to its managers; tests seed through it.
struct DataModelAccess : OrvanClient {
    using OrvanClient::DataModel;
};

OrvanDataModel& dataModel(OrvanClient& client)
{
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
    std::vector<Orvan::FriendInfo> list = users.GetFriendList();
    for (const auto& [uid, name] : friends) {
        Orvan::FriendInfo info;
        info.uid = uid;
        info.name = name;
        list.push_back(info);
    }
    users.SaveFriendList(list);
}

std::string accountPhotoPath(OrvanClient& client, uint32_t uid)
{
    return dataModel(client).GetUserPhotoPath(uid);
}

std::string accountImagePath(OrvanClient& client, const std::string& name)
{
    return dataModel(client).GetImageFilePath(name, ".png");
}

} // namespace ovtest
