/*
 * Registers the core's types with Qt by name, so that queued signals can copy them as arguments.
 * It has to run before queued connections that rely on these names, because Qt refuses one whose
 * argument type it cannot find.
 */
#include "client/app/CoreMetaTypes.h"

#include <cstdint>
#include <map>
#include <vector>

void registerCoreMetaTypes()
{
    qRegisterMetaType<std::string>("std::string");
    qRegisterMetaType<std::vector<unsigned int>>("std::vector<unsigned int>");
    qRegisterMetaType<Orvan::ERROR_CODE>("Orvan::ERROR_CODE");
    qRegisterMetaType<Orvan::OFFLINE>("Orvan::OFFLINE");
    qRegisterMetaType<Orvan::UserInfo>("Orvan::UserInfo");
    qRegisterMetaType<Orvan::DATA_CHANGE_TYPE>("Orvan::DATA_CHANGE_TYPE");
    qRegisterMetaType<Orvan::FriendInfo>("Orvan::FriendInfo");
    qRegisterMetaType<Orvan::FriendInvite>("Orvan::FriendInvite");
    qRegisterMetaType<Orvan::OrgInvite>("Orvan::OrgInvite");
    qRegisterMetaType<Orvan::RoomMsg>("Orvan::RoomMsg");
    qRegisterMetaType<Orvan::FileInfo>("Orvan::FileInfo");
    qRegisterMetaType<Orvan::FileInfoExt>("Orvan::FileInfoExt");
    qRegisterMetaType<Orvan::P2PFtSendInfo>("Orvan::P2PFtSendInfo");
    qRegisterMetaType<Orvan::P2PFtRecvInfo>("Orvan::P2PFtRecvInfo");
    // Registered under the written-out map type, the spelling looked up for signatures that do not
    // use the alias.
    qRegisterMetaType<Orvan::MsgReadStateMap>("std::map<std::string, std::map<unsigned int, bool>>");
    qRegisterMetaType<LWCORE::LW_ARTICLE_DATA>("LWCORE::LW_ARTICLE_DATA");
    // A typedef of a built-in integer, so this adds a name rather than a new type.
    qRegisterMetaType<int64_t>("int64_t");
    qRegisterMetaType<std::vector<int64_t>>("std::vector<int64_t>");
}
