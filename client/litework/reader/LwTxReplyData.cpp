/*
 * Paints the parts of a reply that go beyond its plain text and owns its three buttons. setReply
 * decides whether deleting is offered, setValid can turn that offer into a deleted note, and
 * paintBlock reads the paragraph's user state to choose between the avatar and the time line.
 */
#include "client/litework/reader/LwTxReplyData.h"

#include "client/app/AvatarMgr.h"
#include "client/app/QtOrvanClient.h"
#include "client/chat/TxBlockKinds.h"
#include "client/litework/reader/LwTxPaint_p.h"

#include <QPainter>
#include <QTextBlock>

namespace {

const int kReplyPicture = 59;
// Positions in buttons, which must match the order in which the constructor adds them.
enum Slot { AvatarSlot = 0, AnswerSlot = 1, DeleteSlot = 2 };

} // namespace

LwTxReplyData::LwTxReplyData() : TxObjectData(TxWorkReplyBlock, nullptr)
{
    buttons.push_back(std::make_unique<TxButton>(AvatarId));
    buttons.push_back(std::make_unique<TxButton>(AnswerId));
    buttons.push_back(std::make_unique<TxButton>(DeleteId, tr("删除")));
}

LwTxReplyData::~LwTxReplyData() = default;

void LwTxReplyData::setReply(const LWCORE::LW_REPLY_DATA& reply)
{
    m_reply = reply;
    // Requests the picture ahead of painting; paintBlock leaves the avatar's place empty while the
    // picture is null.
    AvatarMgr::instance(true)->requestAvatar(reply.fromuid, true);
    if (reply.fromuid == QtOrvanClient::instance()->GetMyUserId())
        m_canDelete = true;
}

// Works one way: false marks the reply as deleted, and a later true does not bring it back.
void LwTxReplyData::setValid(bool valid)
{
    if (valid)
        return;
    buttonAt(DeleteSlot).id = 0;
    m_deleted = true;
}

void LwTxReplyData::paintBlock(QPainter* painter, const QRect& rect, const QTextBlock& block, int scrolled)
{
    const int state = block.userState();
    if (state == AuthorLine) {
        TxButton& avatar = buttonAt(AvatarSlot);
        avatar.rect = QRect(rect.left(), rect.top() + 2, 40, 40);
        const QImage picture = AvatarMgr::instance(true)->shownAvatar(m_reply.fromuid, QSize(), AvatarMgr::paintedWidget(painter));
        if (!picture.isNull())
            painter->drawImage(avatar.rect, picture);
    } else if (state == TimeLine) {
        paintTimeLine(painter, rect);
    }
    // Runs after the branches above have set their rectangles and before the shift below, because
    // drawing uses viewport coordinates.
    drawObject(painter, rect);
    buttonAt(AvatarSlot).rect.translate(0, scrolled);
    buttonAt(AnswerSlot).rect.translate(0, scrolled);
    if (m_canDelete)
        buttonAt(DeleteSlot).rect.translate(0, scrolled);
}

void LwTxReplyData::paintTimeLine(QPainter* painter, const QRect& rect)
{
    const QImage answer = lwtx::statusImage(kReplyPicture);
    if (!answer.isNull()) {
        // Lies right of the paragraph: it starts at right() + 40 and is 16 wide, so it stays
        // within the line below, which runs to right() + 70.
        buttonAt(AnswerSlot).rect = QRect(rect.right() + 40, rect.top() + 3, 16, 16);
        painter->drawImage(buttonAt(AnswerSlot).rect, answer);
    }
    painter->setPen(QPen(QColor(240, 240, 240, 255), 0));
    painter->drawLine(rect.left(), rect.bottom() + 5, rect.right() + 70, rect.bottom() + 5);
    if (!m_canDelete)
        return;
    // Reached only for the user's own reply: either the delete link gets its place or, once
    // deleted, the red note is drawn instead.
    if (!m_deleted) {
        buttonAt(DeleteSlot).rect = QRect(rect.left() + 180, rect.top(), 26, 16);
        return;
    }
    painter->setPen(QColor(255, 0, 0, 255));
    painter->setFont(lwtx::blockFont(9));
    const QString text = tr("已删除");
    const QSize size = lwtx::textSize(painter, text);
    lwtx::drawLine(painter,
                   QRect(QPoint(rect.left() + 130, rect.top() + 2),
                         QPoint(rect.left() + 130 + size.width(), rect.top() + 2 + size.height())),
                   text);
}
