#pragma once

#include <QModelIndex>
#include <QStyledItemDelegate>

#include <cstdint>
#include <set>
#include <string>

// Paints a row of a flat list of people or conversations in the pickers:
// avatar, name, an optional card label, and at the right end a check icon
// or a remove button. The owning window writes the settings and selection
// sets below and repaints the viewport after each change.
//
// Roles read: 258 user id, 259 room id (when the user id is 0), 260 name,
// 261 avatar (QPixmap), 265 card kind (0 none, 1 organisation, 2 friend).
class ListItemDelegate : public QStyledItemDelegate {
public:
    enum Role {
        UidRole = Qt::UserRole + 2,
        RoomIdRole = Qt::UserRole + 3,
        NameRole = Qt::UserRole + 4,
        AvatarRole = Qt::UserRole + 5,
        CardKindRole = Qt::UserRole + 9
    };

    ListItemDelegate(QObject* parent, bool selfAlwaysChecked);
    ~ListItemDelegate() override;

    void setUidSelected(uint32_t uid, bool selected);
    // The room id as UTF-8.
    void setRoomSelected(const std::string& roomId, bool selected);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

    bool showCheckBox = true;
    bool showRemoveButton = false;
    // The signed-in user's row counts as checked and never shows a remove button.
    bool selfAlwaysChecked;
    std::set<uint32_t> selectedUids;
    std::set<std::string> selectedRooms;
    // The row whose remove button is under the mouse.
    QModelIndex hoverIndex;

private:
    bool isChecked(const QModelIndex& index, uint32_t uid) const;
};
