#pragma once

#include "client/contacts/AbstractTreeModel.h"
#include "client/contacts/SearchNodes.h"
#include "core/db/msgdb/MsgRecords.h"

#include <array>
#include <vector>

class ContactSearchSource;

// Results of a local contact search by category: friends, organisation
// members and group chats (rooms of the members found, then rooms found by
// name), each header under the root only while it has results. Rows are 36
// pixels high. Owned by its view.
class PYSearchModel : public AbstractTreeModel {
    Q_OBJECT
public:
    explicit PYSearchModel(QObject* parent = nullptr, ContactSearchSource* source = nullptr);
    ~PYSearchModel() override;

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // Searches the categories of the mask (SearchCategory bits).
    void search(const QString& keyword, int mask);
    void clear();
    // Rows per category, -1 for no limit.
    void setLimit(int limit) { m_limit = limit; }
    int limit() const { return m_limit; }

    const SearchCategoryNode& category(SearchCategory mask) const;
    // Whether the limit cut any category of the last search.
    bool cut() const;

private:
    SearchCategoryNode& node(SearchCategory mask);
    // Appends a result unless the category is full (then marks more); the
    // count is the category's row counter.
    SearchItemNode* append(SearchCategoryNode& category, int& count, int32_t flags, const QString& name,
                           const QString& keyword);
    // Group-chat rows for the rooms, under the same limit rule.
    void appendRooms(const std::vector<Orvan::RoomInfo>& rooms, int& count, const QString& keyword,
                     const QString& memberName);
    void attach(SearchCategoryNode& category);
    void searchFriends(const QString& keyword, const std::string& key);
    bool searchMembers(const QString& keyword, const std::string& key);
    void searchRoomsByName(const QString& keyword, const std::string& key, bool attached);

    ContactSearchSource* m_source;
    NodeData m_root;
    std::array<SearchCategoryNode, 4> m_categories;
    int m_limit = -1;
};
