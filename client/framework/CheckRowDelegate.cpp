/*
 * Keeps the set of picked user ids and answers for the row painters whether a user counts as
 * checked.
 */
#include "client/framework/CheckRowDelegate.h"

#include "client/framework/SignedInUid.h"

CheckRowDelegate::CheckRowDelegate(QObject* parent, bool selfAlwaysChecked)
    : QStyledItemDelegate(parent), selfAlwaysChecked(selfAlwaysChecked)
{}

CheckRowDelegate::~CheckRowDelegate() = default;

void CheckRowDelegate::setUidSelected(uint32_t uid, bool selected)
{
    if (selected)
        selectedUids.insert(uid);
    else
        selectedUids.erase(uid);
}

bool CheckRowDelegate::isUidChecked(uint32_t uid) const
{
    // The signed-in user can count as checked without being in the set.
    return selectedUids.count(uid) > 0 || (selfAlwaysChecked && uid == signedInUid());
}
