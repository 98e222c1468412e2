#pragma once

#include <QStyledItemDelegate>

#include <cstdint>
#include <set>

// Paints a row of an organisation tree in the pickers: group rows with an
// expand arrow and their name, member rows with avatar, name and a check
// icon. The owning window writes the settings and selection set below and
// repaints the viewport after each change.
//
// Roles read: 257 group row, 258 user id, 260 name, 261 avatar (QPixmap).
class TreeItemDelegate : public QStyledItemDelegate {
public:
    enum Role {
        GroupRole = Qt::UserRole + 1,
        UidRole = Qt::UserRole + 2,
        NameRole = Qt::UserRole + 4,
        AvatarRole = Qt::UserRole + 5
    };

    TreeItemDelegate(QObject* parent, bool selfAlwaysChecked);
    ~TreeItemDelegate() override;

    void setUidSelected(uint32_t uid, bool selected);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

    bool showCheckBox = true;
    // The signed-in user's row counts as checked.
    bool selfAlwaysChecked;
    std::set<uint32_t> selectedUids;

private:
    void paintGroup(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                    QRect r) const;
    void paintMember(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                     QRect r) const;
};
