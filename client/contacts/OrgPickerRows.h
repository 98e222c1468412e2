#pragma once

#include <QPixmap>

#include <cstddef>
#include <cstdint>

class QTreeWidget;
class QTreeWidgetItem;
struct OrgGroupNode;

// Rows of the organisation tree in the pickers' tree widgets, with the roles
// their row painter reads: group flag, id, name and, for members, the avatar,
// made when it is read (for the rows painted).
// A height of 0 leaves a row the painter's own height.
namespace OrgPickerRows {

// The avatar a member row shows.
QPixmap avatar(uint32_t uid);
QTreeWidgetItem* groupRow(const OrgGroupNode& group, int height = 0);
// One top-level row per organisation.
void addOrganisations(QTreeWidget* tree, int groupHeight = 0);
// Member rows added at once under a group; the next as many are added when
// the last of them comes near the view (scrolled to, or its group opened).
constexpr size_t kPageRows = 100;

// Under item: the group's child groups, then its joined members with an
// account (no one else can be picked), a page of them in a tree (all of them
// under a row that is in no tree yet).
void addGroupContent(QTreeWidgetItem* item, const OrgGroupNode& group, int groupHeight = 0,
                     int personHeight = 0);

} // namespace OrgPickerRows
