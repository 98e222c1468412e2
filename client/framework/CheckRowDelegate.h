#pragma once

#include <QStyledItemDelegate>

#include <cstdint>
#include <set>

// What the pickers' row painters share: the roles of a person's row, the
// check icon setting and the set of checked users. The owning window writes
// the settings and selection set below and repaints the viewport after each
// change.
//
// Roles read: 258 user id, 260 name, 261 avatar (QPixmap).
class CheckRowDelegate : public QStyledItemDelegate {
public:
    enum PersonRole {
        UidRole = Qt::UserRole + 2,
        NameRole = Qt::UserRole + 4,
        AvatarRole = Qt::UserRole + 5
    };

    CheckRowDelegate(QObject* parent, bool selfAlwaysChecked);
    ~CheckRowDelegate() override;

    void setUidSelected(uint32_t uid, bool selected);

    bool showCheckBox = true;
    // The signed-in user's row counts as checked.
    bool selfAlwaysChecked;
    std::set<uint32_t> selectedUids;

protected:
    // Selected, or the signed-in user while that counts as checked.
    bool isUidChecked(uint32_t uid) const;
};
