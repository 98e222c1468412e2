/*
 * Shows a user's or an organisation's card, filled in one of two ways. setMsgItem takes the card's
 * id from the message text, reads the card from the store and loads the picture kept for the
 * message; setCardUser takes a uid and that user's avatar instead. drawObject paints what is there
 * and falls back to the built-in person picture.
 */
#include "client/chat/TxBlockCardData.h"

#include "client/app/AvatarMgr.h"
#include "client/app/QtOrvanClient.h"
#include "client/chat/ChatImage.h"
#include "client/chat/ChatMsgItem.h"
#include "client/chat/TxBlockKinds.h"
#include "client/framework/StatusPixmaps.h"
#include "client/framework/WidgetHelpers.h"
#include "core/db/msgdb/MsgRecords.h"
#include "core/messaging/IMBusinessMngr.h"

#include <QFontMetrics>
#include <QPainter>

#include <cstdlib>

namespace {

const int kCardBackground = 11;
const int kHeaderHeight = 28;
const int kPictureSide = 42;
const int kButtonGap = 10;

} // namespace

TxBlockCardData::TxBlockCardData(QObject* chatView) : TxObjectData(TxCardBlock, chatView)
{
    buttons.push_back(std::make_unique<TxButton>(ViewButtonId, QObject::tr("查看")));
}

TxBlockCardData::~TxBlockCardData() = default;

void TxBlockCardData::setMsgItem(const ChatMsgItem& item)
{
    TxBlockData::setMsgItem(item);
    cardType = static_cast<int>(item.msg->type);
    // Text that does not start with a number gives id 0; "25" gives 25.
    cardId = static_cast<int>(std::strtol(item.msg->text.c_str(), nullptr, 10));
    // Needs cardType and cardId, so it comes after both are set.
    readCard();
    QtOrvanClient* client = QtOrvanClient::instance();
    QImage picture;
    // msgId was filled by the base call above. When loading fails cardPicture is left alone, and a
    // null one makes drawObject use the built-in picture.
    if (loadChatImage(picture, QString::fromStdString(client->GetMsgImagePath(msgId, ".png"))))
        cardPicture = QPixmap::fromImage(picture);
}

// Only types 3 and 4 are looked up; another type, or no messaging object, leaves uid and name as
// they were.
void TxBlockCardData::readCard()
{
    IMBusinessMngr* messaging = QtOrvanClient::instance()->IMMngr();
    if (!messaging)
        return;
    if (cardType == 3) {
        Orvan::UserCard card;
        messaging->GetUserCard(cardId, card);
        cardUid = card.uid;
        cardName = QString::fromStdString(card.name);
    } else if (cardType == 4) {
        Orvan::OrgCard card;
        messaging->GetOrgCard(cardId, card);
        cardUid = card.uid;
        // The name is the first that is not empty: the organisation's, the person's, then the user
        // name found for the uid.
        cardName = QString::fromStdString(!card.org_name.empty() ? card.org_name : card.name);
        if (cardName.isEmpty())
            cardName = getUserName(cardUid);
    }
}

void TxBlockCardData::setCardUser(uint32_t uid)
{
    // cardName is not set here, and while it is empty drawObject leaves the name out.
    cardUid = uid;
    cardPicture =
        QPixmap::fromImage(AvatarMgr::instance(true)->userAvatar(uid, QSize(kPictureSide, kPictureSide)));
}

QSizeF TxBlockCardData::intrinsicSize()
{
    return QSizeF(238, 95);
}

void TxBlockCardData::drawObject(QPainter* painter, const QRect& r)
{
    painter->drawPixmap(r, getStatusPixmap(kCardBackground));
    const QFont font = makeFont(QStringLiteral("微软雅黑"), 9);
    painter->setFont(font);
    painter->setPen(Qt::black);
    painter->drawText(QRect(r.left() + 8, r.top(), r.width() - 8, kHeaderHeight), Qt::AlignVCenter,
                      QObject::tr("名片"));

    QRect body = r;
    // setTop moves the top edge alone, so a card 95 px high leaves a body of 67.
    body.setTop(r.top() + kHeaderHeight);
    const QRect pictureRect(body.left() + 10, body.top() + 12, kPictureSide, kPictureSide);
    if (!cardPicture.isNull())
        painter->drawPixmap(pictureRect, cardPicture);
    else
        painter->drawImage(pictureRect, AvatarMgr::instance(true)->builtinAvatar(AvatarMgr::Person, QSize()));
    if (!cardName.isEmpty()) {
        const QFontMetrics metrics(font);
        // The limit is the body less 60 px on the left and 10 on the right: 238 - 70 = 168.
        painter->drawText(body.left() + 60, body.top() + 25,
                          metrics.elidedText(cardName, Qt::ElideRight, body.width() - 70));
    }

    // Buttons are laid out from right to left. With body.right() at 237 and a caption 24 px wide,
    // the first spans 203 to 227 and a second would end at 193.
    int x = body.right();
    for (const std::unique_ptr<TxButton>& button : buttons) {
        if (!button)
            continue;
        const QSize text = QFontMetrics(font, painter->device())
                               .boundingRect(QRect(), Qt::TextSingleLine, button->caption)
                               .size();
        x -= kButtonGap;
        const int right = x;
        x -= text.width();
        // Centres the caption in a band of 30 px at the bottom: 16 px of text start (16 + 30) >> 1
        // = 23 px above the edge, with 7 px below them.
        const int top = body.bottom() - ((text.height() + 30) >> 1);
        button->rect = QRect(QPoint(x, top), QPoint(right, top + text.height()));
    }
    TxObjectData::drawObject(painter, r);
}
