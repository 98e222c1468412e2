#pragma once

#include <json/json.h>

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace ovtest {
class LargeCompany;
}

namespace devserver {

struct Seed;

// The one organisation of the development stack: its groups, members and
// pending invites, versioned as a whole. Every call locks; results are copies.
// Calls that change it return a management-server result code (0: done).
class DevOrg {
public:
    using NameOf = std::function<std::string(uint32_t uid)>;

    void load(const Seed& seed);
    // A new organisation: one root group of that name holding its founder,
    // who is its administrator. Its member ids start at firstMid: a client
    // keeps members of all organisations by their ids.
    void found(uint32_t orgid, uint32_t rootGroup, uint32_t firstMid, const std::string& name,
               uint32_t founder, const std::string& founderName, const std::string& mobile);
    // Adds the company's departments and people below the root group.
    void addCompany(const ovtest::LargeCompany& company);

    uint32_t orgid() const;
    std::string name() const;
    uint32_t rootGroup() const;
    uint64_t version() const;
    bool hasMember(uint32_t uid) const;
    bool isAdmin(uint32_t uid) const;
    std::vector<uint32_t> memberUids() const;
    bool hasGroup(uint32_t grpid) const;
    // The users of a group and of the groups below it.
    std::vector<uint32_t> groupUids(uint32_t grpid) const;
    std::string groupName(uint32_t grpid) const;

    // The organisation as the structure reply lists it; realName gives each
    // member's name as a user.
    Json::Value structure(const NameOf& realName) const;
    // The organisation's own fields, and one group's, for notices and the info reply.
    Json::Value info() const;
    Json::Value groupInfo(uint32_t grpid) const;

    // A member changes his record (or an admin any member's): name, email, telphone, custom_data.
    int updateMember(uint32_t actor, uint32_t uid, const Json::Value& fields);
    int quit(uint32_t uid);
    // A member invites a user into a group; the invite waits for the user's answer.
    int invite(uint32_t from, uint32_t to, uint32_t grpid, const Json::Value& rawdata);
    int answerInvite(uint32_t to, uint32_t grpid, bool agree, const std::string& name);
    // The group's waiting invites are withdrawn: an answer to one is refused.
    void withdrawInvites(uint32_t grpid);

private:
    struct Member {
        uint32_t mid = 0;
        uint32_t uid = 0;
        std::string name;
        std::string mobile;
        int sex = 0;
        std::string telephone;
        std::string email;
        std::string position;
        std::string customData = "{\"CustomList\":[]}";
    };
    struct Invite {
        uint32_t inviteid = 0;
        uint32_t from = 0;
        uint32_t to = 0;
        std::string mobile;
        std::string name;
        Json::Value context;
    };
    struct Group {
        uint32_t grpid = 0;
        uint32_t pid = 0;
        std::string name;
        uint64_t version = 1;
        std::vector<uint32_t> mids;
        std::vector<Invite> invites;
    };

    Json::Value groupJson(const Group& group, const NameOf& realName) const;
    Json::Value memberJson(const Member& member, const NameOf& realName) const;
    std::vector<uint32_t> childrenOf(uint32_t grpid) const;
    uint32_t midOf(uint32_t uid) const;
    void changed(Group& group);
    // A new member of the group with the next member id, its telephone
    // number made from the user id.
    Member& addMember(uint32_t grpid, uint32_t uid, const std::string& name, const std::string& mobile,
                      int sex, const std::string& position);

    mutable std::mutex m_mutex;
    uint32_t m_orgid = 0;
    uint32_t m_root = 0;
    std::string m_name;
    std::vector<uint32_t> m_admins;
    uint64_t m_version = 1;
    std::map<uint32_t, Group> m_groups; // by grpid, in creation order of their ids
    std::vector<uint32_t> m_order;      // grpids in seed order, for children
    std::map<uint32_t, Member> m_members;
    uint32_t m_nextMid = 1;
    uint32_t m_nextInvite = 1;
};

} // namespace devserver
