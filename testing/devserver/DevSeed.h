#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace devserver {

// The service domain the client is built for: user JIDs, the component
// addresses and the IM server's certificate name all end in it.
extern const char kDomain[];

struct SeedDepartment {
    uint32_t grpid;
    uint32_t parent; // 0 for the organisation's root group
    const char* name;
};

struct SeedPerson {
    uint32_t uid;
    const char* name;
    const char* handle; // for the e-mail address
    int sex;            // 1 female, 2 male, as on the wire
    const char* mobile;
    uint32_t grpid;
    const char* position;
    const char* password; // null: in the directory only, cannot sign in
    const char* signature;
};

struct SeedRoom {
    const char* node; // the room JID is node@conference.<domain>
    const char* name;
    uint32_t creator;
    std::vector<uint32_t> members;
};

// One message of the history: a chat to toUid, or a group message to room.
struct SeedMessage {
    uint32_t from;
    uint32_t toUid;
    const char* room;
    int minutesAgo;
    const char* text;
};

// One work item of the work server: kind 0 knowledge article, 1 task, 2 daily
// log; sent to the whole organisation.
struct SeedWork {
    int64_t workid;
    int kind;
    uint32_t creator;
    int minutesAgo;
    const char* title;
    const char* summary;
    const char* html;
};

// One daily-log template: its sections' titles and sizes in order.
struct SeedLogTemplate {
    const char* name;
    const char* icon;
    int version;
    std::vector<std::pair<const char*, int>> sections;
};

struct Seed {
    uint32_t orgid;
    const char* orgName;
    std::vector<uint32_t> orgAdmins;
    std::vector<SeedDepartment> departments; // the first is the root group
    std::vector<SeedPerson> people;
    std::vector<std::pair<uint32_t, uint32_t>> friends;
    std::vector<SeedRoom> rooms;
    std::vector<SeedMessage> history;
    std::vector<SeedWork> works;
    std::vector<SeedLogTemplate> logTemplates;
};

const Seed& DevSeed();
// The same with other people's hostile texts (markup, pictures naming devices
// and local files) in every field a user or server controls: the
// organisation's name, and for each text one user (10061 on; 13800000061
// signs in with the seed's password) as name, position, signature,
// department, group room, messages to 张伟 and works, and a work whose body
// holds 10,000 unterminated picture tags.
const Seed& HostileSeed();

} // namespace devserver
