/*
 * Decodes a bulletin's HTML into three texts and paints them in a box of fixed height that follows
 * the view's width. setMsgItem copies the general message fields first and then decodes the text.
 * Button rectangles are worked out again on each paint, so they move with the box.
 */
#include "client/chat/TxBlockBulletin.h"

#include "client/app/AvatarMgr.h"
#include "client/app/QtOrvanClient.h"
#include "client/chat/ChatMsgItem.h"
#include "client/chat/TxBlockKinds.h"
#include "client/framework/WidgetHelpers.h"
#include "core/db/msgdb/MsgRecords.h"
#include "core/messaging/BulletinMsgDetail.h"
#include "core/messaging/IMBusinessMngr.h"

#include <QFontMetrics>
#include <QPainter>
#include <QWidget>

namespace {

const QColor kFrame(0xdf, 0xdf, 0xdf);
const int kButtonBand = 30;
const int kPicture = 40; // the summary starts 46 px right of it

} // namespace

TxBlockBulletin::TxBlockBulletin(QObject* chatView) : TxObjectData(TxBulletinBlock, chatView)
{
    buttons.push_back(std::make_unique<TxButton>(ReadButtonId, QObject::tr("阅读全文")));
}

TxBlockBulletin::~TxBlockBulletin() = default;

void TxBlockBulletin::setMsgItem(const ChatMsgItem& item)
{
    // The base method is not virtual: called through a TxBlockData pointer it copies the message
    // but decodes no bulletin texts.
    TxBlockData::setMsgItem(item);
    setBulletinHtml(item.msg->text);
}

void TxBlockBulletin::setBulletinHtml(const std::string& html)
{
    IMBusinessMngr* messaging = QtOrvanClient::instance()->IMMngr();
    // Without the messaging object the three texts keep their former values.
    if (!messaging)
        return;
    const Orvan::BulletinMsgDetail detail = messaging->HtmlCode2BulletinMsgDetail(html);
    groupName = QString::fromStdString(detail.groupname);
    title = QString::fromStdString(detail.title);
    summary = QString::fromStdString(detail.text).trimmed();
}

QSizeF TxBlockBulletin::intrinsicSize()
{
    auto* widget = qobject_cast<QWidget*>(view);
    // A view 600 px wide gives a box of 454; a view that is no widget gives width 0.
    return QSizeF(widget ? widget->width() - 146 : 0, 125);
}

void TxBlockBulletin::drawObject(QPainter* painter, const QRect& r)
{
    painter->setPen(kFrame);
    painter->setBrush(Qt::white);
    painter->drawRect(r);
    painter->setBrush(Qt::NoBrush);

    const QFont titleFont = makeFont(QStringLiteral("微软雅黑"), 10);
    painter->setFont(titleFont);
    painter->setPen(Qt::black);
    painter->drawText(r.left() + 9, r.top() + 22,
                      QFontMetrics(titleFont).elidedText(title, Qt::ElideRight, r.width() - 20));

    QRect s = r.adjusted(9, 40, 0, 0);
    painter->drawImage(s.topLeft(), AvatarMgr::instance(true)->builtinAvatar(AvatarMgr::Bulletin,
                                                                             QSize(kPicture, kPicture)));
    // The text starts 46 px to the right, which clears the 40 px picture by 6, and ends above the
    // button band.
    s.adjust(46, -2, -10, -kButtonBand);
    const QFont summaryFont = makeFont(QStringLiteral("微软雅黑"), 9);
    painter->setFont(summaryFont);
    painter->setPen(QColor(0x80, 0x80, 0x80));
    // elidedText measures a single line, so three line widths less some slack for wrapping stand
    // for three lines: a box 454 wide leaves s.width() at 389 and the limit at 3 * 389 - 12 =
    // 1155.
    const QString shown = QFontMetrics(summaryFont).elidedText(summary, Qt::ElideRight, 3 * s.width() - 12);
    painter->drawText(s, Qt::TextWrapAnywhere, shown);

    painter->setPen(kFrame);
    painter->drawLine(r.left() + 10, r.bottom() - kButtonBand, r.right() - 10, r.bottom() - kButtonBand);

    const QFontMetrics buttonMetrics(makeFont(QStringLiteral("微软雅黑"), 12), painter->device());
    for (const std::unique_ptr<TxButton>& button : buttons) {
        if (!button)
            continue;
        const QSize text = buttonMetrics.boundingRect(QRect(), Qt::TextSingleLine, button->caption).size();
        // A caption 20 px high gets its top at bottom - 25 + 3, that is 22 px above the box's
        // bottom and 8 px below the separating line.
        const int top = r.bottom() - ((text.height() + kButtonBand) >> 1) + 3;
        button->rect =
            QRect(QPoint(r.left() + 10, top), QPoint(r.left() + 10 + text.width(), top + text.height() + 3));
    }
    TxObjectData::drawObject(painter, r);
}
