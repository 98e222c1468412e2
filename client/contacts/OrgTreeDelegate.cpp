/*
 * Paints and sizes the organisation tree's rows from the NodeData pointer that the model returns
 * for the display role. paint() draws the style's own row first, then sends the node, by its
 * flags, to paintGroup() or paintMember() with a rectangle already moved right for the row's
 * depth. sizeHint() answers for member rows from m_memberSizes, which it fills itself and which
 * eventFilter() empties when the view's look changes.
 */
#include "client/contacts/OrgTreeDelegate.h"

#include "client/app/AvatarMgr.h"
#include "client/contacts/OrgNodes.h"
#include "client/framework/StatusPixmaps.h"
#include "client/framework/WidgetHelpers.h"

#include <QEvent>
#include <QPainter>

namespace {

const QColor kPinnedBackground(0xf6, 0xf6, 0xf6);
const QColor kMarker(0xec, 0x52, 0x2d);

// Counts the index itself and its ancestors: 1 for a top-level row, 2 for its children, 0 for an
// invalid index.
int depthOf(QModelIndex index)
{
    int depth = 0;
    for (; index.isValid(); index = index.parent())
        ++depth;
    return depth;
}

// The markers' width, measured once: both markers are as wide.
int markerWidth(const QPainter* painter)
{
    // The static keeps the first call's result, so it relies on paint() having set the row font on
    // the painter before a member is drawn.
    static const int width = painter->fontMetrics().horizontalAdvance(QObject::tr("[未注册]"));
    return width;
}

// Whether the style would size an item the same under both options.
bool sameSizing(const QStyleOptionViewItem& a, const QStyleOptionViewItem& b)
{
    // Compares the rectangles' sizes and not their positions, so that rows further down the view
    // still match a known entry. The option's index, text and icon are left out, as member rows
    // supply none that would change the size.
    return a.widget == b.widget && a.styleObject == b.styleObject && a.state == b.state &&
           a.direction == b.direction && a.rect.size() == b.rect.size() && a.font == b.font &&
           a.features == b.features && a.viewItemPosition == b.viewItemPosition &&
           a.decorationSize == b.decorationSize && a.decorationPosition == b.decorationPosition &&
           a.decorationAlignment == b.decorationAlignment && a.displayAlignment == b.displayAlignment &&
           a.textElideMode == b.textElideMode && a.showDecorationSelected == b.showDecorationSelected &&
           a.locale == b.locale;
}

// Options differ in a few states only (open, position among siblings).
constexpr size_t kMemberSizes = 16;

} // namespace

OrgTreeDelegate::OrgTreeDelegate(QWidget* view) : QStyledItemDelegate(view)
{
    // The filter is how style and font changes of the view reach eventFilter(), which drops the
    // remembered sizes.
    if (view)
        view->installEventFilter(this);
}

OrgTreeDelegate::~OrgTreeDelegate() = default;

bool OrgTreeDelegate::eventFilter(QObject* watched, QEvent* event)
{
    // These events can change font metrics or style margins, so a size measured earlier may no
    // longer fit. The event itself goes on to the base class.
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange ||
        event->type() == QEvent::Polish)
        m_memberSizes.clear();
    return QStyledItemDelegate::eventFilter(watched, event);
}

QSize OrgTreeDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const NodeData* node = index.data(Qt::DisplayRole).value<NodeData*>();
    // Only member rows share a size. Group rows, the invitation row and rows without a node ask
    // the style each time.
    if (!node || node->flags != kOrgMemberFlags)
        return QStyledItemDelegate::sizeHint(option, index);
    for (const MemberSize& known : m_memberSizes) {
        if (sameSizing(known.option, option))
            return known.size;
    }
    // A full table is emptied, not trimmed: the 17th different option clears the 16 known ones and
    // becomes the first new entry.
    if (m_memberSizes.size() >= kMemberSizes)
        m_memberSizes.clear();
    const QSize size = QStyledItemDelegate::sizeHint(option, index);
    // The caller's option is stored as it came in, since the next call's option is compared in
    // that same form.
    m_memberSizes.push_back(MemberSize{option, size});
    return size;
}

void OrgTreeDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const
{
    // Set before anything is measured or drawn: paintGroup(), paintMember() and markerWidth() all
    // take their metrics from the painter.
    painter->setFont(makeFont(tr("微软雅黑"), 10));
    const NodeData* node = index.data(Qt::DisplayRole).value<NodeData*>();
    if (!node)
        return;
    // The flags are compared in full before the cast, because pinned is read from an OrgGroupNode.
    // The fill comes before the base class paints, so selection and hover colours stay visible on
    // top of it.
    if (node->flags == kOrgGroupFlags && static_cast<const OrgGroupNode*>(node)->pinned)
        painter->fillRect(option.rect, kPinnedBackground);
    QStyledItemDelegate::paint(painter, option, index);
    QRect rect = option.rect;
    // Indents by 12 pixels a level, less 6: a top-level row starts at 6, its children at 18,
    // theirs at 30.
    rect.setLeft(rect.left() + 12 * depthOf(index) - 6);
    // The low bit sends group rows and the invitation row the same way; paintGroup() tells them
    // apart by the full flags.
    if (node->flags & 1)
        paintGroup(painter, option, node, rect);
    else if (node->flags == kOrgMemberFlags)
        paintMember(painter, *static_cast<const OrgMemberNode*>(node), rect);
}

void OrgTreeDelegate::paintGroup(QPainter* painter, const QStyleOptionViewItem& option, const NodeData* node,
                                 QRect rect) const
{
    if (node->flags != kOrgInviteGroupFlags) {
        const QPixmap& arrows = getStatusPixmap(6);
        // Picks a 12-pixel cell from the arrow strip: closed 0, closed under the mouse 12, open
        // 24, open under the mouse 36.
        const int cell = ((option.state & QStyle::State_Open) ? 24 : 0) +
                         ((option.state & QStyle::State_MouseOver) ? 12 : 0);
        painter->drawPixmap(rect.left(), rect.top() + (rect.height() - 12) / 2, arrows, cell, 0, 12, 12);
    }
    // Applied to the invitation row too, which has no arrow, so its label lines up with the group
    // names.
    rect.setLeft(rect.left() + 20);
    const int align = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
    if (node->flags == kOrgInviteGroupFlags) {
        const QString& label = static_cast<const OrgInviteGroupNode*>(node)->label;
        painter->drawText(rect, align, label);
        const QPixmap& badge = getStatusPixmap(16);
        const int x = rect.left() + painter->fontMetrics().horizontalAdvance(label) + 7;
        painter->drawPixmap(x, rect.top() + (rect.height() - badge.height()) / 2, badge);
        return;
    }
    painter->drawText(rect, align, static_cast<const OrgGroupNode*>(node)->name);
}

void OrgTreeDelegate::paintMember(QPainter* painter, const OrgMemberNode& member, QRect rect) const
{
    const QImage avatar = AvatarMgr::instance(true)->shownAvatar(member.uid, QSize(), AvatarMgr::paintedWidget(painter));
    const int top = rect.top() + (rect.height() - 26) / 2;
    if (!painter->testRenderHint(QPainter::SmoothPixmapTransform))
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
    if (member.joined()) {
        AvatarMgr::drawAvatar(painter, rect.left() + 3, top, 26, 26, avatar);
    } else {
        AvatarMgr::drawGreyAvatar(painter, rect.left() + 3, top, 26, 26, avatar);
        painter->drawPixmap(rect.left() + 19, rect.top() + 21, getStatusPixmap(2));
    }
    // The 26-pixel avatar starts at 3 and so ends at 29, which leaves 5 pixels before the name.
    rect.setLeft(rect.left() + 34);
    const int align = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
    if (member.joined()) {
        painter->drawText(rect, align, member.name);
        return;
    }
    // A uid of 0 selects the first marker; a member with a uid who has not joined gets the second.
    const QString marker = member.uid == 0 ? tr("[未注册]") : tr("[未加入]");
    const int width = markerWidth(painter);
    // The marker's space is taken off before the name is shortened, so a long name gives way to
    // the marker: of 200 pixels with a marker of 50, the name may use 144.
    rect.setRight(rect.right() - (width + 6));
    const QString name = painter->fontMetrics().elidedText(member.name, Qt::ElideRight, rect.width());
    QRect drawn;
    // drawn receives the bounds of the text as painted, so the marker follows the end of the name
    // and not the row's right edge.
    painter->drawText(rect, align, name, &drawn);
    const QPen pen = painter->pen();
    painter->setPen(kMarker);
    painter->drawText(QRect(drawn.right() + 1 + 8, rect.top(), width, rect.height()), align, marker);
    // paint() does not save the painter, and names are drawn in whatever pen is set; without this
    // the rows painted next would take the marker's colour.
    painter->setPen(pen);
}
