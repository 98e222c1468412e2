#pragma once

#include "client/contacts/RoomMemb.h"

#include <QAbstractListModel>

#include <list>
#include <set>
#include <string>
#include <utility>
#include <vector>

// A room's members in pinyin order (equal keys keep their order); the display
// role gives the row's RoomMemb pointer. A rename keeps the row in place until
// the next replacement. The members stay where they are in memory; a table of
// their rows answers each row in one step. GUI thread.
class MembListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit MembListModel(QObject* parent = nullptr);
    ~MembListModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // Replaces the members; names from the user database, no photo requests.
    void setMemberIds(const std::vector<uint32_t>& uids);
    // Replaces the members with these (uid, UTF-8 name) pairs and asks for
    // their photos.
    void setMembers(const std::vector<std::pair<uint32_t, std::string>>& members);
    bool addMember(uint32_t uid, const QString& name);
    bool setMemberName(uint32_t uid, const QString& name);
    bool removeMember(uint32_t uid);
    bool hasMember(uint32_t uid) const { return m_uids.count(uid) != 0; }
    RoomMemb* findMember(uint32_t uid);

private:
    void clearMembers();
    void append(uint32_t uid, const QString& name);
    void sortMembers();
    void indexRows();
    std::list<RoomMemb>::iterator find(uint32_t uid, int* row);

    std::list<RoomMemb> m_members;
    std::vector<RoomMemb*> m_rows;
    std::set<uint32_t> m_uids;
};
