/*
 * Keeps the facts of one work and paints them as a line of text and links. setArticle copies the
 * fields it needs, and paintBlock works out the counts and rectangles at each paint, so a changed
 * member or reader list shows at the next one. The layout is a running x: each part is measured in
 * the painter's current font, which must be set first, and moves x on for the next.
 */
#include "client/litework/reader/LwTxHeadData.h"

#include "client/app/TimeTexts.h"
#include "client/app/User.h"
#include "client/chat/TxBlockKinds.h"
#include "client/framework/SignedInUid.h"
#include "client/litework/reader/LwTxPaint_p.h"
#include "core/litework/LwRecords.h"

#include <QPainter>

#include <algorithm>

namespace {

const int kScopePicture = 58;
const int kMemberPicture = 78;
const QColor kGrey(0xaa, 0xaa, 0xaa);

std::vector<uint32_t> sortedUnique(std::vector<uint32_t> ids)
{
    // unique removes only neighbouring equals, so the sort must come first: 5, 3, 5 becomes 3, 5.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

} // namespace

LwTxHeadData::LwTxHeadData() : TxObjectData(TxWorkHeadBlock, nullptr)
{
    buttons.push_back(std::make_unique<TxButton>(AuthorId));
    buttons.push_back(std::make_unique<TxButton>(MembersId));
    buttons.push_back(std::make_unique<TxButton>(ReadersId));
}

LwTxHeadData::~LwTxHeadData() = default;

// Looks a button up by id. The constructor makes one for each ButtonId, which is why the callers
// here use the result without a null test.
TxButton* LwTxHeadData::button(ButtonId id) const
{
    for (const std::unique_ptr<TxButton>& each : buttons) {
        if (each->id == id)
            return each.get();
    }
    return nullptr;
}

void LwTxHeadData::setArticle(const LWCORE::LW_ARTICLE_DATA& work)
{
    workType = work.type;
    workId = work.workid;
    creator = work.creatorid;
    time = work.ctime;
    closed = work.taskstatus == 1;
    m_scope = sortedUnique(work.sendscope);
    m_members = sortedUnique(work.taskuids);
    // Copies the name as it is now; a later change of authorName alters the width measured in
    // paintBlock but not this caption.
    button(AuthorId)->caption = authorName;
}

void LwTxHeadData::setTaskMemberIds(const std::vector<uint32_t>& ids)
{
    m_members = sortedUnique(ids);
}

void LwTxHeadData::paintBlock(QPainter* painter, const QRect& rect, const QTextBlock&, int scrolled)
{
    const int left = rect.left();
    const int top = rect.top();
    TxButton* members = button(MembersId);
    const bool isTask = workType == 1;
    // Tasks count their members, types 0 and 2 the users in scope; another type keeps the caption
    // it has.
    if (isTask || workType == 0 || workType == 2) {
        const size_t count = isTask ? m_members.size() : m_scope.size();
        members->caption = tr("       %1人").arg(count);
    }

    painter->setFont(lwtx::blockFont(10));
    const QSize name = lwtx::textSize(painter, authorName);
    button(AuthorId)->rect =
        QRect(QPoint(left + 2, top + 10), QPoint(left + name.width() + 2, top + name.height() + 10));
    // With a name 50 wide the bar stands at left + 62 and the time starts at left + 75.
    int x = left + name.width() + 12;

    painter->setPen(kGrey);
    const int bar = lwtx::textSize(painter, QStringLiteral("|")).height();
    lwtx::drawLine(painter, QRect(QPoint(x, top + 8), QPoint(x + 3, top + bar + 8)), QStringLiteral("|"));
    x += 13;

    // Integer division cuts the milliseconds off: 61999 becomes 61000.
    const QString when = formatDateTimeMinutes(time / 1000 * 1000);
    painter->setFont(lwtx::blockFont(9));
    const QSize whenSize = lwtx::textSize(painter, when);
    const int lineHeight = whenSize.height();
    lwtx::drawLine(painter, QRect(QPoint(x, top + 10), QPoint(x + whenSize.width(), top + lineHeight + 10)),
                   when);
    x += whenSize.width() + 30;

    QImage icon;
    if (isTask)
        icon = lwtx::statusImage(kMemberPicture);
    else if (workType == 0 || workType == 2)
        icon = lwtx::statusImage(kScopePicture);
    if (!icon.isNull()) {
        // The rectangle first serves to place the icon and is replaced below by one that takes in
        // the caption.
        members->rect = isTask ? QRect(x, top + 13, 18, 13) : QRect(x, top + 13, 20, 12);
        painter->drawImage(members->rect, icon);
        x += isTask ? 23 : 25;
    }
    const int membersWidth = lwtx::textSize(painter, members->caption).width();
    // Reaches back over the icon: a task's icon at x 200 moves x to 223, and the rectangle starts
    // at 198.
    members->rect = QRect(QPoint(x - 25, top + 10), QPoint(x + membersWidth, top + lineHeight + 10));
    x += membersWidth;

    TxButton* read = button(ReadersId);
    read->caption = tr("已读：%1人").arg(readers.size());
    const int readWidth = lwtx::textSize(painter, read->caption).width();
    const QRect readRect(QPoint(x, top + 10), QPoint(x + readWidth, top + lineHeight + 10));
    // For anyone but the creator the button gets no rectangle here, only the same text in grey.
    if (signedInUid() == creator) {
        read->rect = readRect;
    } else {
        painter->setPen(kGrey);
        lwtx::drawLine(painter, readRect, read->caption);
    }
    lwtx::finishButtons(*this, painter, rect, scrolled);
}
