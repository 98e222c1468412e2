#include "sdk/p2ptunnel/transactions.h"

#include "sdk/p2ptunnel/p2ptunnel.h"

#include <map>
#include <mutex>
#include <string>

namespace ov {
namespace p2ptunnel {
namespace {

struct Table {
    std::mutex mutex;
    std::map<std::string, char> sides[2];
};

Table& table()
{
    static Table instance;
    return instance;
}

std::map<std::string, char>& sideOf(Table& t, char side)
{
    return t.sides[side & 1];
}

} // namespace

void add_transaction(const char* transid, char side)
{
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    sideOf(t, side).emplace(transid ? transid : "", 0);
}

bool transaction_cancelled(const char* transid, char side)
{
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    const auto& ids = sideOf(t, side);
    const auto found = ids.find(transid ? transid : "");
    return found == ids.end() || found->second != 0;
}

void remove_transaction(const char* transid, char side)
{
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    sideOf(t, side).erase(transid ? transid : "");
}

void cancel_transaction(const char* transid, char side)
{
    Table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto& ids = sideOf(t, side);
    const auto found = ids.find(transid ? transid : "");
    if (found != ids.end())
        found->second = 1;
}

void cancel_create_tunnel(char side, const char* transid)
{
    cancel_transaction(transid, side);
}

} // namespace p2ptunnel
} // namespace ov
