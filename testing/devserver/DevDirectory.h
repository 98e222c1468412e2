#pragma once

#include "testing/StateFile.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace devserver {

struct DevUser {
    uint32_t uid = 0;
    std::string mobile;
    std::string name;
    int sex = 0;
    std::string email;
    std::string telephone;
    std::string birthday;
    std::string fav;
    std::string remark;
    std::string signature;
    std::string avatar;
    // What the login must send as "passwd"; empty: the user cannot sign in.
    std::string passwordDigest;
};

struct FriendRequest {
    uint32_t from = 0;
    std::string reason;
};

// The users of the development stack with their passports, friends, pending
// friend requests and SMS codes. Every call locks; results are copies.
class DevDirectory {
public:
    // The digest the client sends for a typed password: MD5 of it written three
    // times, in lower-case hex.
    static std::string PasswordDigest(const std::string& password);

    void addUser(const DevUser& user);
    // Many users at once, written to the state file once.
    void addUsers(const std::vector<DevUser>& users);
    // A new user for a sign-up; its initial "passwd" value goes into digest.
    DevUser createUser(const std::string& mobile, std::string& digest);
    std::optional<DevUser> user(uint32_t uid) const;
    std::optional<DevUser> userByMobile(const std::string& mobile) const;
    bool update(uint32_t uid, const std::function<void(DevUser&)>& change);
    // Moves with every change of a user: what was read from the users before is stale.
    uint64_t changes() const;
    std::string nameOf(uint32_t uid) const;

    // Passports: a token per sign-in, checked on every request that carries one.
    std::string issueToken(uint32_t uid);
    bool tokenValid(uint32_t uid, const std::string& token) const;
    uint64_t tokenExpiry() const;

    void befriend(uint32_t a, uint32_t b);
    bool unfriend(uint32_t a, uint32_t b);
    bool friends(uint32_t a, uint32_t b) const;
    std::vector<uint32_t> friendsOf(uint32_t uid) const;
    // Friend requests waiting for the answer of `to`.
    void addRequest(uint32_t from, uint32_t to, const std::string& reason);
    bool takeRequest(uint32_t from, uint32_t to);
    std::vector<FriendRequest> requestsTo(uint32_t to) const;

    // SMS codes for a number: six digits, valid five minutes, used once.
    std::string issueCode(const std::string& mobile);
    // 0 when the code is right (and now used), else the management server's code for
    // a wrong (-22002) or an expired (-22016) one.
    int takeCode(const std::string& mobile, const std::string& code);

    // Keeps users, passports, friends and friend requests in that file from now
    // on: what it holds replaces what is here, else what is here is written.
    void keepIn(const std::string& path);

private:
    // The kept state as JSON, and back (the caller holds the lock).
    Json::Value stateLocked() const;
    void readLocked(const Json::Value& kept);
    // Writes the kept state (the caller holds the lock).
    void saveLocked() const;

    mutable std::mutex m_mutex;
    std::map<uint32_t, DevUser> m_users;
    std::map<uint32_t, std::string> m_tokens;
    std::set<std::pair<uint32_t, uint32_t>> m_friends; // both directions
    std::map<uint32_t, std::map<uint32_t, std::string>> m_requests;
    std::map<std::string, std::pair<std::string, uint64_t>> m_codes;
    uint32_t m_nextUid = 20001;
    uint64_t m_changes = 0;
    ovtest::StateFile m_file;
};

} // namespace devserver
