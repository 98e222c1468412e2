// The writers of BaseChatBrowser: stored, received and own messages, tip
// lines and link buttons, each at the insertion cursor.
#include "client/app/QtOrvanClient.h"
#include "client/app/User.h"
#include "client/chat/BaseChatBrowser.h"
#include "client/chat/ChatImage.h"
#include "client/chat/ChatMsgItem.h"
#include "client/chat/MsgTextHtml.h"
#include "client/chat/OrvanMsgBlock.h"
#include "client/chat/SplitByWords.h"
#include "client/chat/TxAtSomeBodyData.h"
#include "client/chat/TxAtSomeBodyObject.h"
#include "client/chat/TxBlockAudioData.h"
#include "client/chat/TxBlockBulletin.h"
#include "client/chat/TxBlockCardData.h"
#include "client/chat/TxBlockFileData.h"
#include "client/chat/TxBlockKinds.h"
#include "client/chat/TxBlockLinkButton.h"
#include "client/chat/TxBlockTipData.h"
#include "client/framework/OutsideTextDocument.h"
#include "client/framework/SignedInUid.h"
#include "client/framework/StatusPixmaps.h"
#include "core/db/msgdb/MsgRecords.h"
#include "core/messaging/IMBusinessMngr.h"

#include <QImage>
#include <QTextDocument>
#include <QTextTable>
#include <QUrl>

#include <cstdlib>

namespace {

const char* const kPictureError = ":/Res/ChatFrame/pic_error.png";
const int kReminderKind = 10000;
const int kWarningIcon = 5;

QString ownName()
{
    const User* user = User::instance(false);
    return user ? user->name : QString();
}

} // namespace

// Writes one object replacement character whose format carries the pointer to data, so the layout
// draws the block through the handler registered for TxChatObjectType. Only the pointer goes into
// the format: data has to live as long as the character stays in the document.
void BaseChatBrowser::insertObjectChar(TxBlockData* data)
{
    QTextCharFormat format;
    format.setObjectType(TxChatObjectType);
    format.setProperty(TxChatObjectProperty, QVariant::fromValue(data));
    m_insertCursor.insertText(QString(QChar::ObjectReplacementCharacter), format);
}

// For messages sent from here: the sender is the signed-in user, and the name is empty when no
// User exists.
void BaseChatBrowser::insertOwnHeader(const std::string& msgId, int64_t timeMs)
{
    insertMsgHeader(msgId, signedInUid(), ownName(), timeMs);
}

void BaseChatBrowser::insertItemHeader(const ChatMsgItem& item)
{
    insertMsgHeader(item.msg->id, item.senderId, item.senderName, item.msg->time);
}

// Chooses the writer for a stored message. The order matters: a recalled message is caught before
// its type is looked at, so a recalled picture or file leaves only a header and a tip. Branches
// that return have ended their own paragraph or written nothing; those that break leave that to
// the insertParagraph at the end. item.msg is dereferenced at once and must not be null.
void BaseChatBrowser::insertMsg(ChatMsgItem& item)
{
    const Orvan::RoomMsg& msg = *item.msg;
    if (msg.read == 2) {
        insertItemHeader(item);
        // Others are named through getUserName, not by the senderName stored in the item that the
        // header shows.
        const QString name = item.senderId == signedInUid() ? tr("您") : getUserName(item.senderId);
        insertTipText(name + tr("  撤回了一条消息"), 0);
        return;
    }
    // insertReminderItem ends its own paragraph, so control must not reach the shared
    // insertParagraph below.
    if (msg.type == kReminderKind) {
        insertReminderItem(item);
        return;
    }
    switch (msg.type) {
    // A plain notice: its text becomes a centred tip without a header.
    case 0:
        insertTipText(QString::fromStdString(msg.text), 0);
        return;
    case 1:
    case 2:
        insertTextItem(item);
        return;
    case 3:
    case 4: {
        insertItemHeader(item);
        auto* card = new TxBlockCardData(this);
        card->setMsgItem(item);
        startMsgBlock(card);
        insertObjectChar(card);
        break;
    }
    case 6:
        // insertImageItem leaves its paragraph open, unlike insertTextItem, and relies on the call
        // after the switch.
        insertImageItem(item);
        break;
    case 8: {
        insertItemHeader(item);
        auto* bulletin = new TxBlockBulletin(this);
        bulletin->setMsgItem(item);
        startMsgBlock(bulletin);
        insertObjectChar(bulletin);
        break;
    }
    default:
        // False means the type is unknown here and nothing was inserted; ending a paragraph then
        // would leave an empty one.
        if (!insertTransferItem(item))
            return;
        break;
    }
    insertParagraph();
}

// The text is cut at the names in at_names, and insertSegments then finds each mention's uid among
// at_uids by comparing names, so the two lists need not run in parallel.
void BaseChatBrowser::insertTextItem(ChatMsgItem& item)
{
    const Orvan::RoomMsg& msg = *item.msg;
    insertItemHeader(item);
    auto* data = new TxBlockData(TxTextBlock, this);
    // The data is filled before startMsgBlock gets it, as in the other writers: formatting such as
    // ChatBrowser::formatBlock chooses margins by the sender and room type found there.
    data->setMsgItem(item);
    startMsgBlock(data);
    insertSegments(splitAtMentions(msg.text, msg.at_names), msg.at_uids);
    insertParagraph();
}

void BaseChatBrowser::insertImageItem(ChatMsgItem& item)
{
    insertItemHeader(item);
    auto* data = new TxBlockData(TxImageBlock, this);
    data->setMsgItem(item);
    startMsgBlock(data);
    // The flag stays false when insertPicture had to put the error picture in place of the real
    // one.
    data->setImageLoaded(insertPicture(QString::fromStdString(item.msg->text)));
}

// Registers the file with the document, then inserts an image that refers to it by name. Returns
// false when the error picture was inserted instead. The cast requires that this view's document
// is an OutsideTextDocument.
bool BaseChatBrowser::insertPicture(const QString& path)
{
    // A large picture comes later from a pool thread; its size is known now.
    const QImage image = static_cast<OutsideTextDocument*>(document())->addPicture(QUrl(path), path);
    if (image.isNull()) {
        m_insertCursor.insertImage(QString::fromLatin1(kPictureError));
        return false;
    }
    // The size is written into the format so that the layout reserves the right space before the
    // pixels arrive, and the text below does not jump.
    QTextImageFormat format;
    format.setName(path);
    format.setWidth(image.width());
    format.setHeight(image.height());
    m_insertCursor.insertImage(format);
    return true;
}

// Writes the segments in order at the given cursor: kind 0 as text turned into HTML, kind 1 as a
// mention object. Segments of another kind are skipped. uidOf gets the whole mention text, with
// its "@" and trailing space.
void BaseChatBrowser::insertSegments(QTextCursor& cursor, const std::vector<OrvanMsgBlock>& segments,
                                     const std::function<uint32_t(const std::string& mention)>& uidOf)
{
    int pictures = kOutsidePictureCap;
    for (const OrvanMsgBlock& segment : segments) {
        if (segment.kind() == 0) {
            cursor.insertHtml(plainTextToHtml(segment.text(), pictures));
        } else if (segment.kind() == 1) {
            // The mention's text is "@" + name + " ": the name is what lies between.
            const QString text = QString::fromStdString(segment.text());
            // For "@Ann " the size is 5, so mid(1, 3) yields "Ann".
            m_mentionObject->insertMention(cursor, uidOf(segment.text()), text.mid(1, text.size() - 2), true);
        }
    }
}

// Writes at the view's own cursor and resolves mentions by rebuilding "@" + name + " " for each id
// and comparing it with the segment. A mention that matches no current name gets uid 0.
void BaseChatBrowser::insertSegments(const std::vector<OrvanMsgBlock>& segments,
                                     const std::vector<uint32_t>& mentionedIds)
{
    insertSegments(m_insertCursor, segments, [&mentionedIds](const std::string& mention) {
        const QString text = QString::fromStdString(mention);
        uint32_t uid = 0;
        // The loop runs to the end, so among ids with the same name the last one wins: with 7 and
        // 9 both named "Ann", "@Ann " resolves to 9.
        for (uint32_t id : mentionedIds) {
            if (QStringLiteral("@") + getUserName(id) + QStringLiteral(" ") == text)
                uid = id;
        }
        return uid;
    });
}

// Inserts the item's ready HTML as a text bubble. No header is written here, unlike in
// insertTextItem.
void BaseChatBrowser::insertHtmlMsg(ChatMsgItem& item)
{
    auto* data = new TxBlockData(TxTextBlock, this);
    data->setMsgItem(item);
    startMsgBlock(data);
    m_insertCursor.insertHtml(item.htmlText());
    insertParagraph();
}

void BaseChatBrowser::insertOwnTextMsg(const std::string& msgId, const QString& html, int64_t timeMs)
{
    // Tested before the header, so an empty message leaves neither a header nor an empty bubble.
    if (html.isEmpty())
        return;
    insertOwnHeader(msgId, timeMs);
    auto* data = new TxBlockData(TxTextBlock, this);
    data->senderUid = signedInUid();
    data->msgId = msgId;
    startMsgBlock(data);
    // The text is HTML already; only the emoticon codes in it are still replaced.
    m_insertCursor.insertHtml(emoticonCodesToHtml(html.toStdString()));
    insertParagraph();
    scrollToBottom();
}

void BaseChatBrowser::insertOwnImageMsg(const std::string& msgId, const QString& path, int64_t timeMs)
{
    insertOwnHeader(msgId, timeMs);
    auto* data = new TxBlockData(TxImageBlock, this);
    data->senderUid = signedInUid();
    data->msgId = msgId;
    data->time = timeMs;
    startMsgBlock(data);
    // insertPicture may fall back to the error picture; the message keeps its bubble and place
    // either way.
    data->setImageLoaded(insertPicture(path));
    insertParagraph();
    scrollToBottom();
}

void BaseChatBrowser::insertOwnBulletinMsg(const std::string& msgId, const std::string& bulletinHtml,
                                           int64_t timeMs)
{
    insertOwnHeader(msgId, timeMs);
    auto* bulletin = new TxBlockBulletin(this);
    bulletin->senderUid = signedInUid();
    bulletin->msgId = msgId;
    bulletin->time = timeMs;
    bulletin->setBulletinHtml(bulletinHtml);
    startMsgBlock(bulletin);
    insertObjectChar(bulletin);
    insertParagraph();
    scrollToBottom();
}

// Without a mention the segments are joined and take the plain path of insertOwnTextMsg, so "Hi "
// and "there" become the single text "Hi there". One mention is enough to have the segments
// written one by one, since a mention is an object and not HTML.
void BaseChatBrowser::insertOwnMsgBlocks(const std::string& msgId, const std::vector<OrvanMsgBlock>& segments,
                                         int64_t timeMs, const std::vector<uint32_t>& mentionedIds)
{
    bool mentions = false;
    std::string joined;
    for (const OrvanMsgBlock& segment : segments) {
        mentions = mentions || segment.kind() == 1;
        joined += segment.text();
    }
    if (!mentions) {
        insertOwnTextMsg(msgId, plainTextToHtml(joined), timeMs);
        return;
    }
    insertOwnHeader(msgId, timeMs);
    auto* data = new TxBlockData(TxTextBlock, this);
    data->senderUid = signedInUid();
    data->msgId = msgId;
    data->time = timeMs;
    startMsgBlock(data);
    insertSegments(segments, mentionedIds);
    insertParagraph();
    scrollToBottom();
}

// The card's id and type are not passed in but read back from the stored message, so the message
// has to be in the store before this call. The user and the name come from the arguments.
void BaseChatBrowser::insertCardMsg(const std::string& msgId, int64_t timeMs, uint32_t cardUserId,
                                    const QString& cardName)
{
    insertOwnHeader(msgId, timeMs);
    Orvan::RoomMsg stored;
    if (IMBusinessMngr* messaging = QtOrvanClient::instance()->IMMngr())
        messaging->GetRoomMsg(msgId, stored);
    auto* card = new TxBlockCardData(this);
    card->senderUid = signedInUid();
    card->msgId = msgId;
    card->setCardUser(cardUserId);
    card->cardName = cardName;
    // The stored text holds the card id as a number; atoi gives 0 when the text is empty or does
    // not start with one.
    card->cardId = std::atoi(stored.text.c_str());
    card->cardType = stored.type;
    startMsgBlock(card);
    insertObjectChar(card);
    insertParagraph();
    scrollToBottom();
}

// Puts the text into a borderless one-cell table, centred at 70 percent of the width, so long tips
// wrap well inside the view. The cursor is left at the end of the text inside the cell: callers
// must step out with NextBlock before anything else is inserted.
void BaseChatBrowser::insertTipLine(const QString& text, TxBlockData* tip)
{
    QTextTableFormat table;
    table.setBorderStyle(QTextFrameFormat::BorderStyle_None);
    table.setAlignment(Qt::AlignHCenter);
    table.setWidth(QTextLength(QTextLength::PercentageLength, 70));
    m_insertCursor.insertTable(1, 1, table);
    QTextBlockFormat cell;
    cell.setLineHeight(5, QTextBlockFormat::LineDistanceHeight);
    cell.setAlignment(Qt::AlignHCenter);
    m_insertCursor.setBlockFormat(cell);
    // insertTable has moved the cursor into the cell, so the data goes to the cell's paragraph.
    // The document owns it from here on.
    m_insertCursor.block().setUserData(tip);
    QTextCharFormat format;
    format.setFontPointSize(9);
    m_insertCursor.insertText(text, format);
}

// Only type 3 gets the warning icon; other types show bare text.
void BaseChatBrowser::insertTipText(const QString& text, int type)
{
    auto* tip = new TxBlockTipData(this);
    if (type == 3)
        tip->setIcon(getStatusPixmap(kWarningIcon));
    insertTipLine(text, tip);
    // Leaves the table cell; without this step the next message would be written inside the tip.
    m_insertCursor.movePosition(QTextCursor::NextBlock);
    insertParagraph();
}

// A tip in which the first occurrence of linkText looks and acts like a link. When linkText is
// empty or does not occur in text, the tip stays plain.
void BaseChatBrowser::insertVerifyTip(const QString& text, const QString& linkText)
{
    if (text.isEmpty())
        return;
    insertTipLine(text, new TxBlockTipData(this));
    // The empty case is handled apart because indexOf would find an empty string at 0.
    const int at = linkText.isEmpty() ? -1 : text.indexOf(linkText);
    if (at >= 0) {
        // A second cursor makes the selection, so the insertion cursor stays at the end of the
        // text. Positions count from the document's start: with the cell's paragraph at 120 and a
        // link of 6 characters at 4, it selects 124 to 130.
        QTextCursor link(m_insertCursor.block());
        link.setPosition(m_insertCursor.block().position() + at);
        link.setPosition(m_insertCursor.block().position() + at + linkText.size(), QTextCursor::KeepAnchor);
        QTextCharFormat format;
        format.setFontUnderline(true);
        format.setForeground(QColor(0, 114, 193));
        format.setAnchor(true);
        format.setAnchorHref(linkText);
        format.setAnchorNames({QStringLiteral("verify")});
        // Merging keeps the 9 point size that insertTipLine has set; setting the format would drop
        // it.
        link.mergeCharFormat(format);
    }
    m_insertCursor.movePosition(QTextCursor::NextBlock);
    insertParagraph();
}

// The button as a paragraph of its own, with the button object as that paragraph's data.
void BaseChatBrowser::insertLinkButtonBlock(int id, const QString& caption)
{
    auto* link = new TxBlockLinkButton(id, caption, this);
    link->itemId = id;
    startMsgBlock(link);
    insertObjectChar(link);
    m_insertCursor.insertBlock();
}

// The button inside the current paragraph: no startMsgBlock and no new block, so text may stand
// before and after it on the same line.
void BaseChatBrowser::insertLinkButton(int id, const QString& caption)
{
    // Not a paragraph's data: the view keeps it.
    auto* link = new TxBlockLinkButton(id, caption, this);
    link->setParent(this);
    link->itemId = id;
    insertObjectChar(link);
}

// Writes files (type 5) and voice messages (type 7). True asks insertMsg to end the paragraph;
// false means that nothing was written.
bool BaseChatBrowser::insertTransferItem(ChatMsgItem& item)
{
    if (item.msg->type == 5) {
        insertItemHeader(item);
        auto* file = new TxBlockFileData(this);
        file->setMsgItem(item);
        startMsgBlock(file);
        // Asked after setMsgItem has filled the block. Only a file still pending listens to the
        // transfer signals.
        if (file->isPending())
            connectFileBlock(file);
        insertObjectChar(file);
        return true;
    }
    if (item.msg->type == 7) {
        insertItemHeader(item);
        auto* voice = new TxBlockAudioData(this);
        voice->setMsgItem(item);
        startMsgBlock(voice);
        insertObjectChar(voice);
        return true;
    }
    return false;
}

// Joins a file block to the view's transfer signals and to the user's going offline. Each emission
// reaches all connected blocks, not just the one concerned. Qt drops the connections when the
// block is destroyed.
void BaseChatBrowser::connectFileBlock(TxBlockFileData* block)
{
    connect(this, &BaseChatBrowser::p2pfileSend, block, &TxBlockFileData::slotP2pFileSend);
    connect(this, &BaseChatBrowser::p2pfileRecv, block, &TxBlockFileData::slotP2pFileRecv);
    connect(this, &BaseChatBrowser::fileTransfer, block, &TxBlockFileData::slotFileTransfer);
    if (User* user = User::instance(false))
        connect(user, &User::userOffline, block, &TxBlockFileData::slotUserOffline);
}

// Writes an own file message whose transfer is followed live: the block is connected in every
// case, without the isPending test of insertTransferItem.
void BaseChatBrowser::insertFileMsg(const std::string&, const std::string& msgId, const QString& path,
                                    double timeMs, int peerIsSelf, bool isFolder, bool isOffline,
                                    int64_t size)
{
    insertOwnHeader(msgId, static_cast<int64_t>(timeMs));
    auto* file = new TxBlockFileData(this);
    file->isOffline = isOffline;
    file->isFolder = isFolder;
    // A size of 0 or less counts as not given and does not overwrite the block's own value.
    if (size > 0)
        file->size = size;
    file->senderUid = signedInUid();
    file->msgId = msgId;
    file->setLocalFile(path);
    file->setFileState(11);
    file->noPeerRead = peerIsSelf;
    startMsgBlock(file);
    connectFileBlock(file);
    insertObjectChar(file);
    insertParagraph();
    scrollToBottom();
}

// Unlike insertFileMsg, this does not connect the block to the transfer signals.
void BaseChatBrowser::insertRelayFileMsg(const std::string& msgId, const QString& path, int64_t timeMs,
                                         bool peerIsSelf)
{
    insertOwnHeader(msgId, timeMs);
    auto* file = new TxBlockFileData(this);
    file->senderUid = signedInUid();
    file->msgId = msgId;
    file->setLocalFile(path);
    file->setFileState(1);
    // With oneself as the peer there is nobody whose reading is awaited, so the mark is left as it
    // was.
    if (!peerIsSelf)
        file->readState = TxBlockData::MarkPeerUnread;
    startMsgBlock(file);
    insertObjectChar(file);
    insertParagraph();
    scrollToBottom();
}
