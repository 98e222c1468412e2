/*
 * Runs a contact search against the source and lists the hits as a two-level tree of category
 * headers and result rows. Both search and showMore first gather a complete result in a separate
 * set of categories, with m_building pointing at it, and then move the rows into the listed
 * categories. A new search resets the model; showMore compares the old and new rows and reports
 * just the differences, so that the view keeps its place. The row limit is enforced in append,
 * through a counter that the calling search step owns.
 */
#include "client/contacts/PYSearchModel.h"

#include "client/contacts/ContactSearchSource.h"

#include <QSize>

#include <algorithm>
#include <cstdint>

namespace {

// Takes one category bit. A value not named here, a combination of bits included, ends in slot 3,
// the group chats. The slot order must match the tables in the constructor and is also the order
// of the headers.
int slotOf(int mask)
{
    switch (mask) {
    case kSearchFriends:
        return 0;
    case kSearchMembers:
        return 1;
    case kSearchOrgs:
        return 2;
    default:
        return 3;
    }
}

} // namespace

PYSearchModel::PYSearchModel(QObject* parent, ContactSearchSource* source)
    : AbstractTreeModel(parent), m_source(source ? source : ContactSearchSource::core())
{
    setRoot(&m_root);
    const wchar_t* names[] = {L"好友", L"组织联系人", L"组织", L"群聊"};
    const int masks[] = {kSearchFriends, kSearchMembers, kSearchOrgs, kSearchGroupChats};
    for (int i = 0; i < 4; ++i) {
        // The added 1 sets the low bit, by which the view tells a header from a result. Clearing
        // that bit gives the mask back, which slotSearchShowMore relies on, so the masks must
        // leave it free.
        m_categories[i].flags = masks[i] + 1;
        m_categories[i].name = QString::fromWCharArray(names[i]);
        m_categories[i].parent = &m_root;
    }
}

PYSearchModel::~PYSearchModel() = default;

QVariant PYSearchModel::data(const QModelIndex& index, int role) const
{
    // The view computes its page size from its own constant of 36, so the two heights have to
    // change together.
    if (role == Qt::SizeHintRole && index.isValid())
        return QSize(0, 36);
    return AbstractTreeModel::data(index, role);
}

// The reference is to the live node: the next search or clear changes its rows in place.
const SearchCategoryNode& PYSearchModel::category(SearchCategory mask) const
{
    return m_categories[slotOf(mask)];
}

bool PYSearchModel::cut() const
{
    return std::any_of(m_categories.begin(), m_categories.end(),
                       [](const SearchCategoryNode& category) { return category.more; });
}

// Usable just while collect runs, because m_building is null at other times.
SearchCategoryNode& PYSearchModel::node(SearchCategory mask)
{
    return (*m_building)[slotOf(mask)];
}

void PYSearchModel::clear()
{
    beginResetModel();
    m_keyword.clear();
    // With no mask left, a later showMore returns at once instead of repeating the old search. The
    // limit is kept.
    m_mask = 0;
    m_root.children.clear();
    for (SearchCategoryNode& category : m_categories) {
        category.children.clear();
        category.entries.clear();
        category.more = false;
    }
    endResetModel();
}

// The counter belongs to the caller, so several loops can share one allowance. With a limit of 20,
// a count of 19 still gets a row (20 > 20 is false); a count of 20 gives 21 > 20, marks the
// category as cut and returns null, on which callers stop.
SearchItemNode* PYSearchModel::append(SearchCategoryNode& category, int& count, int32_t flags,
                                      const QString& name, const QString& keyword)
{
    if (m_limit != -1 && count + 1 > m_limit) {
        category.more = true;
        return nullptr;
    }
    ++count;
    category.entries.emplace_back();
    // The children list holds this raw address. It stays good because entries is a linked list,
    // whose elements do not move when it grows or is spliced.
    SearchItemNode* item = &category.entries.back();
    item->flags = flags;
    item->parent = &category;
    item->name = name;
    item->keyword = keyword;
    category.children.append(item);
    return item;
}

// The member search runs before the search by room name, so in the group chats the members' rooms
// come first. Each step starts its own counter.
void PYSearchModel::collect(Categories& into, const QString& keyword, int mask)
{
    m_building = &into;
    const std::string key = keyword.toStdString();
    if (mask & kSearchFriends)
        searchFriends(keyword, key);
    if (mask & kSearchMembers)
        searchMembers(keyword, key);
    if (mask & kSearchGroupChats)
        searchRoomsByName(keyword, key);
    m_building = nullptr;
}

// A header stands under the root, in the categories' order, while its
// category has rows.
int PYSearchModel::headerRow(int slot) const
{
    // Counts the shown headers before the slot. With no friends, some members and no
    // organisations, the group chats (slot 3) get row 1. For a category not shown yet, the result
    // is the row where its header belongs.
    int row = 0;
    for (int i = 0; i < slot; ++i)
        row += m_categories[i].children.isEmpty() ? 0 : 1;
    return row;
}

// Splicing moves the list elements themselves, so the pointers in children remain valid; the
// parents must be redirected, since `from` is a temporary of the caller. The `more` flag is not
// carried over: callers copy it.
void PYSearchModel::adopt(SearchCategoryNode& category, SearchCategoryNode& from)
{
    for (NodeData* item : from.children) {
        item->parent = &category;
        category.children.append(item);
    }
    category.entries.splice(category.entries.end(), from.entries);
    from.children.clear();
}

void PYSearchModel::search(const QString& keyword, int mask)
{
    Categories found;
    // The source is queried before the reset begins, while the old rows are still intact.
    collect(found, keyword, mask);
    beginResetModel();
    m_keyword = keyword;
    m_mask = mask;
    m_root.children.clear();
    for (size_t i = 0; i < m_categories.size(); ++i) {
        SearchCategoryNode& category = m_categories[i];
        // The pointers go before the entries they point to. Categories outside the mask are
        // emptied too, since nothing was collected for them.
        category.children.clear();
        category.entries.clear();
        adopt(category, found[i]);
        category.more = found[i].more;
        if (!category.children.isEmpty())
            m_root.children.append(&category);
    }
    endResetModel();
}

namespace {

// Both nodes must be result rows, which holds for a category's children because append puts
// nothing else there.
bool sameRow(const NodeData* a, const NodeData* b)
{
    const auto& x = *static_cast<const SearchItemNode*>(a);
    const auto& y = *static_cast<const SearchItemNode*>(b);
    return x.flags == y.flags && x.uid == y.uid && x.roomId == y.roomId && x.name == y.name &&
           x.mobile == y.mobile && x.memberName == y.memberName && x.keyword == y.keyword;
}

} // namespace

// Does nothing without a limit or before a search. Otherwise it repeats the whole search with the
// raised limit: going from 20 to 40 with the first 20 friends unchanged keeps those and inserts
// rows 20 to 39.
void PYSearchModel::showMore(int rows)
{
    if (m_limit == -1 || m_mask == 0)
        return;
    m_limit += rows;
    Categories found;
    collect(found, m_keyword, m_mask);
    for (int i = 0; i < static_cast<int>(m_categories.size()); ++i) {
        const QList<NodeData*>& listed = m_categories[i].children;
        const QList<NodeData*>& next = found[i].children;
        int kept = 0;
        // Only the common beginning is kept. In the group chats a higher limit can let more of the
        // members' rooms in ahead of those found by name, and the rows from that point on are
        // replaced.
        while (kept < listed.size() && kept < next.size() && sameRow(listed[kept], next[kept]))
            ++kept;
        replaceRows(i, kept, found[i]);
        m_categories[i].more = found[i].more;
    }
}

// Expects `kept` to exceed neither list. Entries and children run in parallel, as append adds to
// both, so the same number is dropped from the front of each.
void PYSearchModel::replaceRows(int slot, int kept, SearchCategoryNode& from)
{
    SearchCategoryNode& category = m_categories[slot];
    // The rows it keeps come again in `from`: they go.
    for (int i = 0; i < kept; ++i)
        from.entries.pop_front();
    from.children.erase(from.children.begin(), from.children.begin() + kept);
    const int listed = category.children.size();
    if (kept == listed && from.children.isEmpty())
        return;
    const int header = headerRow(slot);
    // Nothing is left in the category, so its header goes together with the rows instead of
    // staying behind empty.
    if (kept == 0 && listed > 0 && from.children.isEmpty()) {
        beginRemoveRows(QModelIndex(), header, header);
        m_root.children.removeAt(header);
        category.children.clear();
        category.entries.clear();
        endRemoveRows();
        return;
    }
    // The category was not shown. Its rows are attached before the header enters the root, so the
    // one inserted row arrives complete with its children.
    if (listed == 0) {
        beginInsertRows(QModelIndex(), header, header);
        adopt(category, from);
        m_root.children.insert(header, &category);
        endInsertRows();
        return;
    }
    const QModelIndex parent = index(header, 0);
    if (kept < listed) {
        // The last row number is inclusive. With 20 rows listed, 15 kept and 40 found, rows 15 to
        // 19 are removed here, then the 25 remaining new ones are inserted as rows 15 to 39.
        beginRemoveRows(parent, kept, listed - 1);
        category.children.erase(category.children.begin() + kept, category.children.end());
        category.entries.erase(std::next(category.entries.begin(), kept), category.entries.end());
        endRemoveRows();
    }
    if (!from.children.isEmpty()) {
        beginInsertRows(parent, kept, kept + from.children.size() - 1);
        adopt(category, from);
        endInsertRows();
    }
}

void PYSearchModel::searchFriends(const QString& keyword, const std::string& key)
{
    SearchCategoryNode& friends = node(kSearchFriends);
    int count = 0;
    for (const Orvan::FriendInfo& info : m_source->friends(key)) {
        SearchItemNode* item =
            append(friends, count, kSearchFriend, QString::fromStdString(info.name), keyword);
        if (!item)
            break;
        item->uid = info.uid;
    }
}

// Members, then the group rooms of each person found (once per person, even
// when he was found in several organisations).
void PYSearchModel::searchMembers(const QString& keyword, const std::string& key)
{
    SearchCategoryNode& members = node(kSearchMembers);
    // One more than the limit tells whether the category is cut.
    const std::vector<Orvan::MemberNameUid> found =
        m_source->members(key, m_limit == -1 ? SIZE_MAX : static_cast<size_t>(m_limit) + 1);
    int count = 0;
    for (const Orvan::MemberNameUid& member : found) {
        SearchItemNode* item =
            append(members, count, kSearchMember, QString::fromStdString(member.ShownName()), keyword);
        if (!item)
            break;
        item->uid = member.uid;
        item->mobile = QString::fromStdString(member.mobile);
    }

    // Each person once, by uid, under the name of his first record.
    std::vector<std::pair<uint32_t, size_t>> people;
    people.reserve(found.size());
    for (size_t i = 0; i < found.size(); ++i)
        people.emplace_back(found[i].uid, i);
    // The stable sort keeps records of one uid in their found order, so unique leaves the first.
    // Uids 7, 3, 7 become (3,1), (7,0), (7,2) and then (3,1), (7,0). The rooms are therefore read
    // in uid order, not in the order of the member rows.
    std::stable_sort(people.begin(), people.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    people.erase(std::unique(people.begin(), people.end(),
                             [](const auto& a, const auto& b) { return a.first == b.first; }),
                 people.end());
    SearchCategoryNode& rooms = node(kSearchGroupChats);
    for (const auto& person : people) {
        // The rooms' rows count on from the members': once the limit is
        // reached no room row fits. The rest may have rooms: cut, unread.
        if (m_limit != -1 && count >= m_limit) {
            rooms.more = true;
            break;
        }
        appendRooms(m_source->roomsOfUser(person.first), count, keyword,
                    QString::fromStdString(found[person.second].ShownName()));
    }
}

void PYSearchModel::searchRoomsByName(const QString& keyword, const std::string& key)
{
    // A fresh counter: rooms found by name get a full limit of their own, beside the members'
    // rooms. With a limit of 20 and 5 members, up to 15 rooms of members and 20 by name can be
    // listed.
    int count = 0;
    appendRooms(m_source->roomsByName(key), count, keyword, QString());
}

void PYSearchModel::appendRooms(const std::vector<Orvan::RoomInfo>& found, int& count, const QString& keyword,
                                const QString& memberName)
{
    SearchCategoryNode& rooms = node(kSearchGroupChats);
    for (const Orvan::RoomInfo& room : found) {
        SearchItemNode* item =
            append(rooms, count, kSearchGroupChat, QString::fromStdString(room.name), keyword);
        if (!item)
            break;
        item->roomId = room.id;
        item->memberName = memberName;
    }
}
