/*
 * Lets one thread cancel a tunnel creation while another is blocked on one of its sockets. A
 * creation is entered under its id and side, its sockets are watched while they are in use, and
 * removal ends both. A cancel sets the flag for later queries and shuts down the watched sockets
 * to end waits already begun. One mutex guards the whole table, and each public function that
 * touches it holds the lock from lookup to last use.
 */
#include "sdk/p2ptunnel/transactions.h"

#include "sdk/p2ptunnel/p2ptunnel.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <string>

namespace ov {
namespace p2ptunnel {
namespace {

// A running creation: its cancel flag and the sockets a cancel shuts down,
// each the creation's descriptor with a duplicate of its own (so that the
// socket a cancel reaches is never one that took over a closed number).
struct Transaction {
    char cancelled = 0;
    // Keyed by the creation's own descriptor; the value is the duplicate, which the table owns and
    // has to close.
    std::map<int, int> watched;
};

struct Table {
    std::mutex mutex;
    std::map<std::string, Transaction> sides[2];
};

Table& table()
{
    static Table instance;
    return instance;
}

std::map<std::string, Transaction>& sideOf(Table& t, char side)
{
    // The mask keeps the index inside the array for every char, -1 included, which gives 1.
    return t.sides[side & 1];
}

// The caller holds the mutex for as long as it uses the result, since a removal would leave the
// pointer dangling.
Transaction* find(Table& t, const char* transid, char side)
{
    auto& ids = sideOf(t, side);
    // A null id counts as the empty one, just as add_transaction enters it.
    const auto found = ids.find(transid ? transid : "");
    return found == ids.end() ? nullptr : &found->second;
}

void closeWatched(Transaction& transaction)
{
    for (const auto& entry : transaction.watched)
        ::close(entry.second);
    transaction.watched.clear();
}

} // namespace

void add_transaction(const char* transid, char side)
{
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    sideOf(t, side).emplace(transid ? transid : "", Transaction());
}

bool transaction_cancelled(const char* transid, char side)
{
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    const Transaction* transaction = find(t, transid, side);
    return !transaction || transaction->cancelled != 0;
}

void remove_transaction(const char* transid, char side)
{
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto& ids = sideOf(t, side);
    const auto found = ids.find(transid ? transid : "");
    if (found == ids.end())
        return;
    // Has to come before the erase: a Transaction has no destructor that closes its duplicates.
    closeWatched(found->second);
    ids.erase(found);
}

void cancel_transaction(const char* transid, char side)
{
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    Transaction* transaction = find(t, transid, side);
    if (!transaction)
        return;
    transaction->cancelled = 1;
    // Shutdown acts on the connection behind both descriptors, so it wakes a wait on the
    // creation's own one. The duplicates stay open until they are unwatched or removed.
    for (const auto& entry : transaction->watched)
        ::shutdown(entry.second, SHUT_RDWR);
}

void watch_socket(const char* transid, char side, int fd)
{
    if (fd < 0)
        return;
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    Transaction* transaction = find(t, transid, side);
    // Watching a descriptor twice would overwrite the first duplicate and leak it.
    if (!transaction || transaction->watched.count(fd))
        return;
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0)
        return;
    transaction->watched[fd] = copy;
    // The cancel came before this socket was in the map and so could not reach it.
    if (transaction->cancelled)
        ::shutdown(copy, SHUT_RDWR);
}

void unwatch_socket(const char* transid, char side, int fd)
{
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    Transaction* transaction = find(t, transid, side);
    if (!transaction)
        return;
    const auto found = transaction->watched.find(fd);
    if (found == transaction->watched.end())
        return;
    ::close(found->second);
    transaction->watched.erase(found);
}

void cancel_create_tunnel(char side, const char* transid)
{
    cancel_transaction(transid, side);
}

} // namespace p2ptunnel
} // namespace ov
