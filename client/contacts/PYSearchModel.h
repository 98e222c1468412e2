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
    // The same search with `rows` more rows per category: the rows listed
    // stay, those that change are replaced, the new ones are inserted.
    void showMore(int rows);
    void clear();
    // Rows per category, -1 for no limit.
    void setLimit(int limit) { m_limit = limit; }
    int limit() const { return m_limit; }

    const SearchCategoryNode& category(SearchCategory mask) const;
    // Whether the limit cut any category of the last search.
    bool cut() const;

private:
    using Categories = std::array<SearchCategoryNode, 4>;

    // The results of the search into `into`.
    void collect(Categories& into, const QString& keyword, int mask);
    // Takes over the rows of `from` under the category.
    void adopt(SearchCategoryNode& category, SearchCategoryNode& from);
    // The category's rows from its first `kept` on made those of `from`.
    void replaceRows(int slot, int kept, SearchCategoryNode& from);
    int headerRow(int slot) const;
    SearchCategoryNode& node(SearchCategory mask);
    // Appends a result unless the category is full (then marks more); the
    // count is the category's row counter.
    SearchItemNode* append(SearchCategoryNode& category, int& count, int32_t flags, const QString& name,
                           const QString& keyword);
    // Group-chat rows for the rooms, under the same limit rule.
    void appendRooms(const std::vector<Orvan::RoomInfo>& rooms, int& count, const QString& keyword,
                     const QString& memberName);
    void searchFriends(const QString& keyword, const std::string& key);
    void searchMembers(const QString& keyword, const std::string& key);
    void searchRoomsByName(const QString& keyword, const std::string& key);

    ContactSearchSource* m_source;
    NodeData m_root;
    Categories m_categories;
    Categories* m_building = nullptr; // where the running search puts rows
    QString m_keyword;
    int m_mask = 0;
    int m_limit = -1;
};
