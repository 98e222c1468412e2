#pragma once

#include "client/framework/CheckRowDelegate.h"

#include <QModelIndex>

#include <set>
#include <string>

// Paints a row of a flat list of people or conversations in the pickers:
// avatar, name, an optional card label, and at the right end a check icon
// or a remove button. The owning window writes the settings and selection
// sets below and repaints the viewport after each change.
//
// Roles read besides the person's: 259 room id (when the user id is 0),
// 265 card kind (0 none, 1 organisation, 2 friend).
class ListItemDelegate : public CheckRowDelegate {
public:
    enum Role { RoomIdRole = Qt::UserRole + 3, CardKindRole = Qt::UserRole + 9 };

    ListItemDelegate(QObject* parent, bool selfAlwaysChecked);
    ~ListItemDelegate() override;

    // The room id as UTF-8.
    void setRoomSelected(const std::string& roomId, bool selected);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

    // Not on the signed-in user's row while that counts as checked.
    bool showRemoveButton = false;
    std::set<std::string> selectedRooms;
    // The row whose remove button is under the mouse.
    QModelIndex hoverIndex;

private:
    bool isChecked(const QModelIndex& index, uint32_t uid) const;
};
