#pragma once

#include "client/app/CoreMetaTypes.h"
#include "core/db/DirectoryRecords.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <cstdint>
#include <map>
#include <vector>

Q_DECLARE_METATYPE(Orvan::MemberInfo)

class OrgItemAboutCardDelegate;
class QTreeWidget;
class QTreeWidgetItem;

// Fills a card's tree with one collapsible row per organisation membership of
// a person (or the one of an organisation card message): under an opened row
// the path from the organisation to the group and the member's details. Full
// size on the personal card, where the user may edit his own details through
// the rows' edit buttons; compact in the single chat's side panel. The card
// owns it. GUI thread.
class OrgInfoAboutCard : public QObject {
    Q_OBJECT
public:
    explicit OrgInfoAboutCard(QObject* parent = nullptr);
    ~OrgInfoAboutCard() override;

    void init(QTreeWidget* tree, uint32_t uid, bool editable, uint64_t memberId,
              const std::vector<unsigned>& groupIds);
    void initMember(QTreeWidget* tree, int cardId, int msgKind);
    void loadItems(bool compact);
    void loadOrgCardItems();
    void updateItems(const Orvan::MemberInfo& member);

    OrgItemAboutCardDelegate* delegate() const { return m_delegate; }

signals:
    void editOrgInfo(const Orvan::MemberInfo& member, const QStringList& names);

public slots:
    void slotItemClicked(QTreeWidgetItem* item, int column);
    void slotMouseInbtn(const QModelIndex& index);
    void editBtnClicked(const QModelIndex& index);

private:
    void bind(QTreeWidget* tree);
    void addMemberRows(const Orvan::MemberInfo& member, const std::vector<unsigned>& groupIds, bool compact);
    void addOrgRow(unsigned orgId, unsigned groupId, bool compact, bool first);
    void openRow(QTreeWidgetItem* item, bool compact);
    void addPathRow(QTreeWidgetItem* item, const QStringList& path, bool full);
    void addDetailRows(QTreeWidgetItem* item, const Orvan::MemberInfo& member, bool compact);

    QPointer<QTreeWidget> m_tree;
    OrgItemAboutCardDelegate* m_delegate = nullptr;
    QTreeWidgetItem* m_openItem = nullptr;
    uint32_t m_uid = 0;
    uint64_t m_memberId = 0;
    std::vector<unsigned> m_groupIds;
    int m_cardId = 0;
    int m_msgKind = 0;
    std::map<unsigned, Orvan::MemberInfo> m_members;
};
