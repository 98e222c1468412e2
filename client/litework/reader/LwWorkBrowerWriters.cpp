/*
 * Turns an item and its replies into paragraphs. The basic step is to insert a block, attach its
 * data to the block the cursor now stands in, then write the text there. insertWork comes first
 * and insertReplyHeader after it, leaving an anchor paragraph that insertEarlierReplies needs to
 * write under; appendReplies writes at the document's end instead. The paragraphs of a reply carry
 * its id as their tag, by which removeReply finds them. Scaling pictures and replacing emoticon
 * tags are static helpers that do not touch the document.
 */
#include "client/litework/reader/LwWorkBrower.h"

#include "client/app/QtOrvanClient.h"
#include "client/app/TimeTexts.h"
#include "client/chat/ChatMsgItem.h"
#include "client/chat/OrvanMsgBlock.h"
#include "client/chat/SplitByWords.h"
#include "client/chat/TxBlockKinds.h"
#include "client/chat/TxBlockLinkButton.h"
#include "client/chat/TxReplyReplyObject.h"
#include "client/framework/OutsideHtml.h"
#include "client/framework/PictureFile.h"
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
#include <QTextBlockFormat>
#include <QTextCharFormat>

#include <algorithm>

namespace {

// Emoticon texts are at most this long (stored ids hold 32 bytes).
constexpr size_t kLongestEmoticonText = 32;

// Mind the order, left, top, bottom, right: margins(70, 0, 5, 20) leaves 5 below and 20 at the
// right.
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
    // The block data is the receiver, so Qt drops the connection when that data is destroyed.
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
    cursor.insertHtml(withPictureCap(QString::fromStdString(shown.html)));
    cursor.insertBlock();

    // Tag 0 keeps the item's own attachments apart from those of a reply, which carry the reply id
    // and go with it.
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
    // The count paragraph has the same block kind, so this tag is what lets insertEarlierReplies
    // find the anchor.
    anchor->itemId = AnchorTag;
    cursor.insertBlock(margins(0, 0, 0, 0));
    cursor.block().setUserData(anchor);
}

void LwWorkBrower::insertReplyBody(const LWCORE::LW_REPLY_DATA& reply, QTextCursor& cursor)
{
    // The tag makes isReplyParagraph accept the body; without it the run of the reply's paragraphs
    // would break here and removeReply would leave the body standing.
    auto* body = new TxBlockData(TxTextBlock, nullptr);
    body->itemId = reply.replyid;
    cursor.insertBlock(replyFormat());
    cursor.block().setUserData(body);
    std::vector<std::string> names;
    for (const auto& mentioned : reply.ats)
        names.push_back(mentioned.second);
    // A mention is compared as "@", the name and a space, so an entry of 7 and "abc" gives 7 for
    // "@abc ". Without a match the result is 0, and of two entries with the same name the later
    // one wins.
    insertSegments(cursor, splitAtMentions(reply.html, names), [&reply](const std::string& mention) {
        uint32_t uid = 0;
        for (const auto& mentioned : reply.ats) {
            if ("@" + mentioned.second + " " == mention)
                uid = mentioned.first;
        }
        return uid;
    });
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
        // The document shows the scaled picture, but its name is the full path, which
        // mouseDoubleClickEvent passes on in viewImage. A file missing from the cache is skipped;
        // one that cannot be read leaves only the space.
        if (!image.isNull())
            cursor.insertImage(image, name);
        cursor.insertText(QStringLiteral(" "));
    }
}

// The cursor is taken by value, yet the caller's own cursor advances too, because the document
// moves a cursor that stands at the point of insertion. That is why the loops over several replies
// can pass the same cursor each time and still keep their order.
void LwWorkBrower::insertReply(const LWCORE::LW_REPLY_DATA& reply, QTextCursor cursor)
{
    auto* author = new LwTxReplyData;
    author->itemId = reply.replyid;
    author->setReply(reply);
    cursor.insertBlock(replyFormat());
    cursor.block().setUserData(author);
    // A new block's state is -1 in Qt, which is neither line, so it has to be set on both
    // paragraphs that use this class.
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

    // A block owns its data and deletes it, so the time line needs an object of its own although
    // the record is the same.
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
    // Without the anchor nothing is written. An empty list still writes the link: an item without
    // replies shows it until the pull for earlier ones comes back empty.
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
    // Read only after the link is in, so that the replies go under it.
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
    const auto sizeOf = [maxWidth, maxHeight](const QSize& size) {
        const int w = size.width();
        const int h = size.height();
        const double ratio = static_cast<double>(w) / h;
        const bool tooWide = w > maxWidth;
        const bool tooHigh = h > maxHeight;
        // The side that is over by more sets the scale. For 160 x 90, a picture of 320 x 160 is
        // over by 160 and 70 and becomes 160 x 80; one of 90 x 180 is only too high and becomes 45
        // x 90. A picture within both limits keeps its size.
        if (tooWide && (!tooHigh || w - maxWidth >= h - maxHeight))
            return QSize(maxWidth, static_cast<int>(maxWidth / ratio));
        if (tooHigh)
            return QSize(static_cast<int>(maxHeight * ratio), maxHeight);
        return size;
    };
    *image = readPictureFileAt(path, sizeOf, kInlinePixelCap);
    return !image->isNull();
}

std::string LwWorkBrower::emoticonTagsReplaced(const std::string& body, const EmoticonCache& table)
{
    // The span of <img.*id="([^"]+)".*/> found in one pass: from the first
    // "<img" to the last "/>", when an id closed by its quote lies between.
    const size_t npos = std::string::npos;
    const size_t start = body.find("<img");
    const size_t close = body.rfind("/>");
    // The opening is 4 characters long, so a closing that starts before start + 4 cannot end it.
    // The body is then returned unchanged.
    if (start == npos || close == npos || close < start + 4)
        return body;
    bool hasId = false;
    for (size_t id = body.find("id=\"", start + 4); id != npos && id < close && !hasId;
         id = body.find("id=\"", id + 1)) {
        // An empty id value does not count, but a later one still may.
        if (body[id + 4] == '"')
            continue;
        // A later id's value closes no earlier than this one's.
        const size_t quote = body.find('"', id + 4);
        if (quote == npos || quote >= close)
            break;
        hasId = true;
    }
    if (!hasId)
        return body;
    std::string out = body.substr(0, start);
    const std::string open = "<img id=\"";
    const size_t end = close + 2;
    size_t copied = start;
    size_t quote = start;
    // Example: three characters of text, then a 15-character tag with the id abc. The tag starts
    // at 3, its name at 12, the quote is at 15, the closing at 16 and end is 18. The length is 3,
    // the lookup of abc takes the tag's place, and copied moves to 18, behind the tag.
    for (size_t tag = body.find(open, start); tag != npos && tag < end; tag = body.find(open, copied)) {
        const size_t name = tag + open.size();
        const size_t gt = body.find('>', name);
        if (gt == npos || gt >= end)
            break;
        if (quote < name)
            quote = std::min(body.find('"', name), end);
        // No emoticon's text is longer; the lookup is left out for them.
        const size_t length = quote - name;
        out.append(body, copied, tag - copied);
        if (length <= kLongestEmoticonText)
            out += table.getPathFromName(body.substr(name, length));
        copied = gt + 1;
    }
    // Adds what follows the last replaced tag unchanged, including a tag at which the loop
    // stopped.
    out.append(body, copied, npos);
    return out;
}

void LwWorkBrower::replaceEmoticonImages(LWCORE::LW_ARTICLE_DATA& shown)
{
    shown.html = emoticonTagsReplaced(shown.html, *LWEmoticonCache::instance());
}
