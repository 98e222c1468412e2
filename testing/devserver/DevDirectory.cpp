/*
 * Keeps the directory in maps behind one mutex. Calls that change users, tokens, friends or
 * requests edit the map and write the whole kept state through saveLocked before the lock is
 * released, so the file follows the changes in order. m_changes counts changes to users alone,
 * which lets a caller see that names it read are stale. SMS codes stay in memory: issueCode stores
 * one and takeCode uses it up.
 */
#include "testing/devserver/DevDirectory.h"

#include "testing/devserver/DevStanza.h"

#include <openssl/rand.h>

#include <cstdio>

namespace devserver {

namespace {

constexpr uint64_t kDayMs = 24ULL * 60 * 60 * 1000;
constexpr uint64_t kCodeLifeMs = 5ULL * 60 * 1000;

} // namespace

std::string DevDirectory::PasswordDigest(const std::string& password)
{
    return Md5Hex(password + password + password, false);
}

void DevDirectory::addUser(const DevUser& user)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_users[user.uid] = user;
    ++m_changes;
    saveLocked();
}

void DevDirectory::addUsers(const std::vector<DevUser>& users)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const DevUser& user : users)
        m_users[user.uid] = user;
    ++m_changes;
    saveLocked();
}

DevUser DevDirectory::createUser(const std::string& mobile, std::string& digest)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // addUser may have taken uids ahead of the counter: with 20001 and 20002 in use, the new user
    // gets 20003 and the counter moves to 20004.
    while (m_users.count(m_nextUid))
        ++m_nextUid;
    DevUser user;
    user.uid = m_nextUid++;
    user.mobile = mobile;
    user.name = mobile;
    // The value is random and not derived from a password, so the caller has to pass it on before
    // the user can sign in.
    digest = RandomHex(16, false);
    user.passwordDigest = digest;
    m_users[user.uid] = user;
    ++m_changes;
    saveLocked();
    return user;
}

std::optional<DevUser> DevDirectory::user(uint32_t uid) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_users.find(uid);
    return it == m_users.end() ? std::nullopt : std::optional<DevUser>(it->second);
}

std::optional<DevUser> DevDirectory::userByMobile(const std::string& mobile) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Users without a number hold an empty mobile, so an empty search text must not match. If
    // several share a number, the lowest uid wins.
    for (const auto& entry : m_users)
        if (!mobile.empty() && entry.second.mobile == mobile)
            return entry.second;
    return std::nullopt;
}

bool DevDirectory::update(uint32_t uid, const std::function<void(DevUser&)>& change)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_users.find(uid);
    if (it == m_users.end())
        return false;
    // Runs under the lock, which is not recursive: a change that calls the directory again would
    // deadlock. It must leave uid alone, because the map is keyed by it.
    change(it->second);
    ++m_changes;
    saveLocked();
    return true;
}

uint64_t DevDirectory::changes() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_changes;
}

std::string DevDirectory::nameOf(uint32_t uid) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_users.find(uid);
    return it == m_users.end() ? std::string() : it->second.name;
}

std::string DevDirectory::issueToken(uint32_t uid)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // One token per user: a new sign-in keeps the other devices' passports valid.
    std::string& token = m_tokens[uid];
    if (token.empty()) {
        token = RandomHex(16, false);
        saveLocked();
    }
    return token;
}

bool DevDirectory::tokenValid(uint32_t uid, const std::string& token) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_tokens.find(uid);
    return it != m_tokens.end() && !token.empty() && it->second == token;
}

uint64_t DevDirectory::tokenExpiry() const
{
    return NowMs() + 7 * kDayMs;
}

void DevDirectory::befriend(uint32_t a, uint32_t b)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (a == b)
        return;
    m_friends.insert({a, b});
    m_friends.insert({b, a});
    saveLocked();
}

bool DevDirectory::unfriend(uint32_t a, uint32_t b)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_friends.erase({b, a});
    const bool removed = m_friends.erase({a, b}) > 0;
    saveLocked();
    return removed;
}

bool DevDirectory::friends(uint32_t a, uint32_t b) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_friends.count({a, b}) > 0;
}

std::vector<uint32_t> DevDirectory::friendsOf(uint32_t uid) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<uint32_t> list;
    // The set is sorted by first and then second uid, so one user's friends lie side by side. With
    // {1,2}, {1,5} and {2,1} stored, uid 1 yields 2 and 5 and the loop stops at {2,1}.
    for (auto it = m_friends.lower_bound({uid, 0}); it != m_friends.end() && it->first == uid; ++it)
        list.push_back(it->second);
    return list;
}

void DevDirectory::addRequest(uint32_t from, uint32_t to, const std::string& reason)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A repeated request replaces the reason of the earlier one.
    m_requests[to][from] = reason;
    saveLocked();
}

bool DevDirectory::takeRequest(uint32_t from, uint32_t to)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_requests.find(to);
    const bool taken = it != m_requests.end() && it->second.erase(from) > 0;
    if (taken)
        saveLocked();
    return taken;
}

std::vector<FriendRequest> DevDirectory::requestsTo(uint32_t to) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<FriendRequest> list;
    auto it = m_requests.find(to);
    if (it != m_requests.end())
        for (const auto& request : it->second)
            list.push_back({request.first, request.second});
    return list;
}

std::string DevDirectory::issueCode(const std::string& mobile)
{
    unsigned char raw[4] = {};
    RAND_bytes(raw, sizeof raw);
    // Four random bytes form one 32-bit number, of which the last six decimal digits are kept:
    // 1234567 gives 234567, and 42 is printed below as 000042.
    const uint32_t value =
        (uint32_t(raw[0]) << 24 | uint32_t(raw[1]) << 16 | uint32_t(raw[2]) << 8 | raw[3]) % 1000000;
    char code[7];
    std::snprintf(code, sizeof code, "%06u", value);
    std::lock_guard<std::mutex> lock(m_mutex);
    // A new code replaces the one issued before for the same number.
    m_codes[mobile] = {code, NowMs() + kCodeLifeMs};
    return code;
}

int DevDirectory::takeCode(const std::string& mobile, const std::string& code)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_codes.find(mobile);
    // A wrong code leaves the stored one in place. A matching one is erased below even when it has
    // expired, so it cannot be used twice.
    if (it == m_codes.end() || code.empty() || it->second.first != code)
        return -22002;
    const bool expired = it->second.second < NowMs();
    m_codes.erase(it);
    return expired ? -22016 : 0;
}

} // namespace devserver
