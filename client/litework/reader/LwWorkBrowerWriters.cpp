#include "client/litework/reader/LwWorkBrower.h"

#include "client/app/QtOrvanClient.h"
#include "client/app/TimeTexts.h"
#include "client/chat/ChatMsgItem.h"
#include "client/chat/MsgTextHtml.h"
#include "client/chat/OrvanMsgBlock.h"
#include "client/chat/SplitByWords.h"
#include "client/chat/TxAtSomeBodyObject.h"
#include "client/chat/TxBlockKinds.h"
#include "client/chat/TxBlockLinkButton.h"
#include "client/chat/TxReplyReplyObject.h"
#include "client/framework/TextFormat.h"
#include "client/framework/WidgetHelpers.h"
#include "client/litework/editors/LWEmoticonCache.h"
#include "client/litework/reader/LwTxAttachData.h"
#include "client/litework/reader/LwTxEndTimeData.h"
#include "client/litework/reader/LwTxHeadData.h"
#include "client/litework/reader/LwTxReplyData.h"
#include "client/litework/reader/LwTxReplyHeadData.h"
#include "common/util/OHelperFile.h"
#include "core/client/LwBusiness.h"

#include "richcore/text/EmoticonCache.h"

#include <QFontMetrics>
#include <QImage>
#include <QImageReader>
#include <QRegExp>
#include <QTextBlockFormat>
#include <QTextCharFormat>

namespace {

QTextBlockFormat margins(int left, int top, int bottom, int right)
{
    QTextBlockFormat format;
    format.setAlignment(Qt::AlignLeft);
    format.setLeftMargin(left);
    format.setTopMargin(top);
    format.setBottomMargin(bottom);
    format.setRightMargin(right);
    return format;
}

const QTextBlockFormat& replyFormat()
{
    static const QTextBlockFormat format = margins(52, 3, 5, 20);
    return format;
}

// Text from the network shown as HTML: escaped, then coloured.
QString taggedHtml(const QString& text, const char* size, const char* colour)
{
    return QString::fromStdString(fontTagged(text.toHtmlEscaped().toStdString(), size, colour));
}

} // namespace

QString LwWorkBrower::shownFileName(const QString& name)
{
    const QFontMetrics metrics(makeFont(tr("微软雅黑"), 10));
    return metrics.horizontalAdvance(name) > 300 ? metrics.elidedText(name, Qt::ElideMiddle, 300) : name;
}

void LwWorkBrower::insertAttachment(QTextCursor& cursor, const Orvan::FileInfo& file, int64_t tag,
                                    int xOffset, const QTextBlockFormat& format)
{
    auto* block = new LwTxAttachData(this);
    block->itemId = tag;
    block->refreshFileInfo(file);
    block->xOffset = xOffset;
    connect(QtOrvanClient::instance(), &QtOrvanClient::fileStatusReport, block,
            &LwTxAttachData::slotFileTransfer);
    cursor.insertBlock(format);
    cursor.block().setUserData(block);
    cursor.insertHtml(taggedHtml(shownFileName(QString::fromStdString(file.file_name)), "3", "#1E90FF"));
}

void LwWorkBrower::insertWork(const LWCORE::LW_ARTICLE_DATA& shown)
{
    QTextCursor cursor = textCursor();
    cursor.insertBlock(margins(0, 0, 0, 0));
    QTextCharFormat title;
    QFont titleFont = makeFont(tr("微软雅黑"), 13);
    titleFont.setWeight(75);
    title.setFont(titleFont);
    cursor.insertText(QString::fromStdString(shown.title), title);

    auto* head = new LwTxHeadData;
    head->authorName = getUserName(shown.creatorid);
    head->setArticle(shown);
    const bool fromPc = shown.from == "pc";
    // Its line is as high as the links painted into it, so that the mouse
    // over them is over this paragraph.
    QTextBlockFormat headLine = fromPc ? margins(0, 0, 12, 0) : margins(0, 0, 0, 0);
    headLine.setLineHeight(36, QTextBlockFormat::MinimumHeight);
    cursor.insertBlock(headLine, QTextCharFormat());
    cursor.block().setUserData(head);
    // The header paints over the top of its paragraph: the body starts in
    // a paragraph of its own.
    cursor.insertBlock(!fromPc || m_kind.spacerAlways ? margins(0, 10, 0, 0) : margins(0, 0, 0, 0));
    cursor.insertHtml(QString::fromStdString(shown.html));
    cursor.insertBlock();

    for (const Orvan::FileInfo& file : shown.files)
        insertAttachment(cursor, file, 0, 0, margins(20, 5, 0, 0));
    if (!m_kind.writesPeriod)
        return;
    cursor.insertBlock();
    auto* period = new LwTxEndTimeData;
    period->setArticle(shown);
    cursor.insertBlock(margins(0, 0, 0, 0));
    cursor.block().setUserData(period);
    for (int i = 0; i < 5; ++i)
        cursor.insertBlock();
}

void LwWorkBrower::insertReplyHeader()
{
    QTextCursor cursor = textCursor();
    cursor.movePosition(QTextCursor::End);
    cursor.insertBlock(margins(0, 10, 0, 0));
    cursor.insertBlock(margins(30, 0, 0, 0));
    cursor.block().setUserData(new LwTxReplyHeadData(LwTxReplyHeadData::CountMode));
    auto* anchor = new LwTxReplyHeadData(LwTxReplyHeadData::SeparatorMode);
    anchor->itemId = AnchorTag;
    cursor.insertBlock(margins(0, 0, 0, 0));
    cursor.block().setUserData(anchor);
}

void LwWorkBrower::insertReplyBody(const LWCORE::LW_REPLY_DATA& reply, QTextCursor& cursor)
{
    auto* body = new TxBlockData(TxTextBlock, nullptr);
    body->itemId = reply.replyid;
    cursor.insertBlock(replyFormat());
    cursor.block().setUserData(body);
    if (reply.ats.empty()) {
        cursor.insertHtml(plainTextToHtml(reply.html));
        return;
    }
    std::vector<std::string> words;
    for (const auto& mentioned : reply.ats)
        words.push_back("@" + mentioned.second + " ");
    std::vector<OrvanMsgBlock> segments;
    splitTextByWords(reply.html, words, &segments);
    for (const OrvanMsgBlock& segment : segments) {
        if (segment.kind() == 0) {
            cursor.insertHtml(plainTextToHtml(segment.text()));
        } else if (segment.kind() == 1) {
            uint32_t uid = 0;
            for (const auto& mentioned : reply.ats) {
                if ("@" + mentioned.second + " " == segment.text())
                    uid = mentioned.first;
            }
            const QString text = QString::fromStdString(segment.text());
            mentionObject()->insertMention(cursor, uid, text.mid(1, text.size() - 2), true);
        }
    }
}

void LwWorkBrower::insertReplyPictures(const LWCORE::LW_REPLY_DATA& reply, QTextCursor& cursor)
{
    if (reply.imgs.empty())
        return;
    auto* pictures = new TxBlockData(TxImageBlock, nullptr);
    pictures->itemId = reply.replyid;
    cursor.insertBlock(replyFormat());
    cursor.block().setUserData(pictures);
    LwBusiness* lw = QtOrvanClient::instance()->LwMgr();
    for (const std::string& url : reply.imgs) {
        const std::string path = lw ? lw->GetImgCacheFilePath(url) : std::string();
        if (path.empty() || !OHelper::IsFileExist(path))
            continue;
        QImage image;
        const QString name = QString::fromStdString(path);
        loadScaledImage(&image, name, 160, 90);
        if (!image.isNull())
            cursor.insertImage(image, name);
        cursor.insertText(QStringLiteral(" "));
    }
}

void LwWorkBrower::insertReply(const LWCORE::LW_REPLY_DATA& reply, QTextCursor cursor)
{
    auto* author = new LwTxReplyData;
    author->itemId = reply.replyid;
    author->setReply(reply);
    cursor.insertBlock(replyFormat());
    cursor.block().setUserData(author);
    cursor.block().setUserState(LwTxReplyData::AuthorLine);
    cursor.insertHtml(taggedHtml(getUserName(reply.fromuid), "3", "#aaaaaa"));
    if (!reply.toname.empty()) {
        cursor.insertText(tr(" 回复 "));
        m_replyObject->insertReply(cursor, reply.touid, QString::fromStdString(reply.toname));
    }
    insertReplyBody(reply, cursor);
    insertReplyPictures(reply, cursor);
    for (const Orvan::FileInfo& file : reply.files)
        insertAttachment(cursor, file, reply.replyid, 55, margins(70, 0, 5, 20));

    auto* time = new LwTxReplyData;
    time->itemId = reply.replyid;
    time->setReply(reply);
    QTextBlockFormat timeLine = margins(52, 0, 10, 20);
    timeLine.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    cursor.insertBlock(timeLine);
    cursor.block().setUserData(time);
    cursor.block().setUserState(LwTxReplyData::TimeLine);
    cursor.insertHtml(taggedHtml(formatDateTimeMinutes(reply.ctime), "2", "#aaaaaa"));
}

void LwWorkBrower::insertEarlierReplies(const std::vector<LWCORE::LW_REPLY_DATA>& replies)
{
    QTextBlock anchor = blockWithTag(AnchorTag, TxWorkReplyHeadBlock);
    if (!anchor.isValid())
        return;
    QTextCursor(anchor).insertBlock();
    // The new paragraph under the anchor takes the link, then the replies;
    // a cursor at an insertion point moves along with what is inserted.
    anchor = blockWithTag(AnchorTag, TxWorkReplyHeadBlock);
    setInsertCursor(QTextCursor(anchor.next()));
    auto* more = new TxBlockLinkButton(MoreRepliesId, tr("查看更多回复"), this);
    more->itemId = MoreRepliesTag;
    startMsgBlock(more);
    insertObjectChar(more);
    const QTextCursor cursor = insertCursor();
    for (const LWCORE::LW_REPLY_DATA& reply : replies)
        insertReply(reply, cursor);
}

void LwWorkBrower::appendReplies(const std::vector<LWCORE::LW_REPLY_DATA>& replies)
{
    QTextCursor cursor = textCursor();
    cursor.movePosition(QTextCursor::End);
    for (const LWCORE::LW_REPLY_DATA& reply : replies)
        insertReply(reply, cursor);
}

bool LwWorkBrower::loadScaledImage(QImage* image, const QString& path, int maxWidth, int maxHeight)
{
    QImageReader reader(path, QByteArray());
    reader.setDecideFormatFromContent(true);
    const QSize size = reader.size();
    if (!reader.canRead() || size.height() <= 0)
        return false;
    const int w = size.width();
    const int h = size.height();
    const double ratio = static_cast<double>(w) / h;
    QSize target(w, h);
    const bool tooWide = w > maxWidth;
    const bool tooHigh = h > maxHeight;
    if (tooWide && (!tooHigh || w - maxWidth >= h - maxHeight))
        target = QSize(maxWidth, static_cast<int>(maxWidth / ratio));
    else if (tooHigh)
        target = QSize(static_cast<int>(maxHeight * ratio), maxHeight);
    reader.setScaledSize(target);
    return reader.read(image);
}

std::string LwWorkBrower::emoticonTagsReplaced(const std::string& body, const EmoticonCache& table)
{
    const QString text = QString::fromStdString(body);
    QRegExp tags(QStringLiteral("<img.*id=\\\"([^\"]+)\\\".*/>"));
    const int at = tags.indexIn(text, 0);
    if (at < 0)
        return body;
    std::string match = tags.cap(0).toStdString();
    const std::string open = "<img id=\"";
    size_t from = 0;
    for (size_t tag = match.find(open, from); tag != std::string::npos; tag = match.find(open, from)) {
        const std::string rest = match.substr(tag + open.size());
        const size_t end = rest.find('>');
        if (end == std::string::npos)
            break;
        const std::string picture = table.getPathFromName(rest.substr(0, rest.find('"')));
        match = match.substr(0, tag) + picture + rest.substr(end + 1);
        from = tag + picture.size();
    }
    return text.left(at).toStdString() + match + text.mid(at + tags.matchedLength()).toStdString();
}

void LwWorkBrower::replaceEmoticonImages(LWCORE::LW_ARTICLE_DATA& shown)
{
    shown.html = emoticonTagsReplaced(shown.html, *LWEmoticonCache::instance());
}
