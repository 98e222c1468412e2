/*
 * Paints the rows of a search list: category headings, and results with an avatar, a name and the
 * keyword's first match in red. paint() tells the two apart by the node's flags and leaves a
 * result's content to paintResult(), which picks a one-line or two-line layout. Check marks are
 * kept here by uid, not in the model: setChecked() records them and showsChecked() reads them for
 * each row painted. setCurrent() repaints the view itself, while setChecked() leaves that to its
 * caller.
 */
#include "client/contacts/PYSearchListDelegate.h"

#include "client/app/AvatarMgr.h"
#include "client/contacts/SearchNodes.h"
#include "client/framework/SignedInUid.h"
#include "client/framework/StatusPixmaps.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QRegExp>

namespace {

const QColor kGrey(0x80, 0x80, 0x80);
const QColor kCurrentBar(0xdc, 0xed, 0xfe);

// The font comes in by value, so the caller's own keeps its size.
QFont pointFont(QFont font, int points)
{
    font.setPointSize(points);
    return font;
}

// Draws text in boxes from the rectangle's left, the first match of the
// keyword (a case-sensitive regular expression) in red, the rest in colour.
// Without a match (or with an invalid pattern) one box as wide as whole.
void drawHighlighted(QPainter* painter, const QRect& rect, const QString& text, const QString& keyword,
                     const QColor& colour, bool whole)
{
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
    QRegExp pattern(keyword, Qt::CaseSensitive, QRegExp::RegExp);
    // An invalid pattern, such as a lone opening bracket, is treated like one that matches
    // nothing, and the text is drawn in one colour.
    const int at = pattern.isValid() ? pattern.indexIn(text) : -1;
    if (at < 0) {
        painter->setPen(colour);
        const int width = whole ? rect.width() : painter->fontMetrics().horizontalAdvance(text);
        painter->drawText(QRect(rect.left(), rect.top(), width, rect.height()), flags, text);
        return;
    }
    const QString match = pattern.cap(0);
    // Text before, in and after the match: "Maria" with the keyword "ri" gives "Ma", "ri" and "a".
    const QString parts[] = {text.left(at), match, text.mid(at + match.size())};
    int x = rect.left();
    for (int i = 0; i < 3; ++i) {
        const int width = painter->fontMetrics().horizontalAdvance(parts[i]);
        painter->setPen(i == 1 ? QColor(Qt::red) : colour);
        painter->drawText(QRect(x, rect.top(), width, rect.height()), flags, parts[i]);
        // Each part starts where the measured width of the one before ends, so the three read as
        // one text.
        x += width;
    }
}

} // namespace

PYSearchListDelegate::PYSearchListDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

PYSearchListDelegate::~PYSearchListDelegate() = default;

void PYSearchListDelegate::setChecked(uint32_t uid, bool checked, int kind)
{
    // Uid 0 stands for no one in particular and is not recorded; showsChecked() likewise gives
    // false for it.
    if (uid == 0)
        return;
    if (checked)
        m_checked.emplace(uid, kind);
    else
        m_checked.erase(uid);
}

void PYSearchListDelegate::setCurrent(const QModelIndex& index)
{
    if (index == m_current)
        return;
    m_current = index;
    // Repaints only when the parent is an item view. The whole viewport is updated, so the row
    // that was current loses its bar and the new one gains it.
    if (auto* view = qobject_cast<QAbstractItemView*>(parent()))
        view->viewport()->update();
}

bool PYSearchListDelegate::showsChecked(const SearchItemNode& item) const
{
    if (item.uid == 0)
        return false;
    // The signed-in user's row shows as checked without an entry in m_checked.
    if (selfChecked && item.uid == signedInUid())
        return true;
    const auto it = m_checked.find(item.uid);
    if (it == m_checked.end())
        return false;
    // The kind limits the mark to one sort of row when a uid is listed in several: checked as
    // CheckFriend it is marked in its friend row but not in its member row, while CheckAll marks
    // both.
    return it->second == CheckAll || (it->second == CheckFriend && item.flags == kSearchFriend) ||
           (it->second == CheckMember && item.flags == kSearchMember);
}

void PYSearchListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const
{
    const NodeData* node = index.data(Qt::DisplayRole).value<NodeData*>();
    // Returns before save(), so no saved state is left on the painter.
    if (!node)
        return;
    QRect rect = option.rect;
    painter->save();
    // A heading has the low bit set and ends here with its own restore(); results are recognised
    // further down by the second bit.
    if (node->flags & 1) {
        rect.setLeft(rect.left() + 8);
        QFont font = pointFont(painter->font(), 10);
        font.setBold(true);
        painter->setFont(font);
        painter->setPen(kGrey);
        painter->drawText(rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          static_cast<const SearchCategoryNode*>(node)->name);
        painter->restore();
        return;
    }
    // The base class's paint() is not called, so this bar is what marks the current row.
    if (index == m_current)
        painter->fillRect(rect, kCurrentBar);
    if (!painter->testRenderHint(QPainter::SmoothPixmapTransform))
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
    if (node->flags & 2) {
        const auto& item = *static_cast<const SearchItemNode*>(node);
        paintResult(painter, rect, item);
        if (checkable) {
            // Painted after the result, so the box lies over anything that reaches the row's right
            // end.
            const QPixmap& box = getStatusPixmap(showsChecked(item) ? 24 : 23);
            const QRect& r = option.rect;
            // A 14-pixel box centred in the height: a row from 0 to 39 puts its top at (39 - 14) /
            // 2 = 12.
            painter->drawPixmap(QRect(r.right() - 30, (r.top() + r.bottom() - 14) / 2, 14, 14), box);
        }
    }
    painter->restore();
}

void PYSearchListDelegate::paintResult(QPainter* painter, const QRect& row, const SearchItemNode& item) const
{
    QRect rect = row.adjusted(8, 0, 0, 0);
    AvatarMgr* avatars = AvatarMgr::instance(true);
    // Group chats share one built-in picture; the other results are looked up by uid.
    const QImage avatar = item.flags == kSearchGroupChat ? avatars->builtinAvatar(AvatarMgr::Group, QSize())
                                                         : avatars->shownAvatar(item.uid, QSize(), AvatarMgr::paintedWidget(painter));
    AvatarMgr::drawAvatar(painter, rect.left(), rect.top() + (rect.height() - 26) / 2, 26, 26, avatar);
    rect.setLeft(rect.left() + 32);

    // The sizes 10 and 9 below are both derived from this font, which is put back at the end.
    const QFont base = painter->font();
    painter->setFont(pointFont(base, 10));
    QString name = item.name;
    const bool byMember = item.flags == kSearchGroupChat && !item.memberName.isEmpty();
    // A chat found through a member may have no name, and the first line would be blank without
    // this.
    if (byMember && name.isEmpty())
        name = QString::fromWCharArray(L"未命名的群聊");
    // Keeps 30 pixels free on the right, where the check box goes, even in lists without boxes:
    // with 200 pixels, a name of 170 or more is shortened to fit 170.
    if (painter->fontMetrics().horizontalAdvance(name) >= rect.width() - 30)
        name = painter->fontMetrics().elidedText(name, Qt::ElideRight, rect.width() - 30);

    const QRect firstLine(rect.left(), rect.top() - 5, rect.width(), rect.height() - 5);
    const QRect secondLine(rect.left(), rect.top() + 11, rect.width(), rect.height() - 5);
    if (byMember) {
        painter->setPen(Qt::black);
        const int width = painter->fontMetrics().horizontalAdvance(name);
        // The name is drawn without highlighting, because the match is in the member's name on the
        // second line.
        painter->drawText(QRect(firstLine.left(), firstLine.top(), width, firstLine.height()),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, name);
        painter->setFont(pointFont(base, 9));
        const QString line =
            QString::fromWCharArray(L"包含“") + item.memberName + QString::fromWCharArray(L"”");
        drawHighlighted(painter, secondLine, line, item.keyword, kGrey, false);
    } else if (item.flags == kSearchMember && !item.mobile.isEmpty()) {
        // Both lines are searched for the keyword, so the red shows whether the name or the mobile
        // number matched.
        drawHighlighted(painter, firstLine, name, item.keyword, Qt::black, true);
        painter->setFont(pointFont(base, 9));
        drawHighlighted(painter, secondLine, QString::fromWCharArray(L"手机：") + item.mobile, item.keyword,
                        kGrey, false);
    } else {
        // The remaining results, such as friends and members without a mobile number, have one
        // line centred in the full row.
        drawHighlighted(painter, rect, name, item.keyword, Qt::black, true);
    }
    painter->setFont(base);
}
