#pragma once

#include "client/chat/ChatBrowser.h"
#include "core/litework/LwRecords.h"

#include <QTextCursor>

#include <cstdint>
#include <string>
#include <vector>

class EmoticonCache;
class LwBusiness;
class LwTxHeadData;
class QImage;
class TxReplyReplyObject;

// The read-only view of one work item and its replies (the detail view of
// the reader's panels): it writes the item and its replies as paragraphs,
// gives the decorated ones their work text blocks and paints them, keeps the
// "查看更多回复" link above the replies shown so far, and reports clicks on
// the blocks' links through the tracker (trackEvent). LwTaskBrower,
// LwKnowBrower and LwDaliyBrower are its three kinds. GUI thread.
class LwWorkBrower : public ChatBrowser {
    Q_OBJECT
public:
    // Block tags of the paragraphs that are not a reply's.
    enum Tag { MoreRepliesTag = 19, AnchorTag = 20 };
    enum { MoreRepliesId = 19 };

    ~LwWorkBrower() override;

    // Shows the item and asks the server for its newest replies.
    void loadWork(int64_t workId);
    // A reply pull result of the shown item: the first page, a page of
    // earlier replies, or replies that arrived otherwise (appended).
    void onReplyPullResult(const std::string& requestId, int64_t workId, std::vector<int64_t> replyIds);
    // Asks the server for the ten replies before those held.
    void pullEarlierReplies(const int64_t& workId);
    // The next ten pending replies under the link; with ten or fewer left,
    // all of them, and the server is asked for earlier ones.
    void showMoreReplies();
    // The "查看更多回复" link and the replies, oldest first, under the replies
    // header (above those written before).
    void insertEarlierReplies(const std::vector<LWCORE::LW_REPLY_DATA>& replies);
    // The replies at the end.
    void appendReplies(const std::vector<LWCORE::LW_REPLY_DATA>& replies);
    void removeReply(int64_t replyId);
    void removeMoreRepliesLink();
    // The count of the item's replies in the local store.
    void refreshReplyCount();
    void setReplyCount(int count);
    void setReadMembers(const std::vector<unsigned int>& userIds);
    // The header of the shown item when that is the work; null otherwise.
    // What a dialog changes is looked up again here once it ends.
    LwTxHeadData* header(int64_t workId) const;
    // Reads the picture scaled to fit maxWidth x maxHeight by its larger
    // overshoot; false when it cannot be read.
    static bool loadScaledImage(QImage* image, const QString& path, int maxWidth, int maxHeight);
    // Emoticon img tags of the body become the emoticons' pictures (the
    // browsers' own emoticon table); unknown ones go.
    static void replaceEmoticonImages(LWCORE::LW_ARTICLE_DATA& work);
    // The same for a body and an emoticon table; unknown ones go. From the first "<img" to the
    // last "/>" of an img tag with an id, each "<img id=" tag up to its ">"
    // becomes the picture of the emoticon named by the id.
    static std::string emoticonTagsReplaced(const std::string& body, const EmoticonCache& table);
    // The name as the view shows it: elided in the middle to 300 pixels at
    // 10 points.
    static QString shownFileName(const QString& name);

    // The item's paragraphs (title, header, body, attachments and, for a
    // task, its period), then the replies header with its anchor.
    void insertWork(const LWCORE::LW_ARTICLE_DATA& shown);
    void insertReplyHeader();

    std::string firstPullId;
    std::string earlierPullId;
    // Ids of the shown item's replies, oldest first, not written yet.
    std::vector<int64_t> pendingReplyIds;
    LWCORE::LW_ARTICLE_DATA work;

protected:
    // How a kind's view differs from the task's.
    struct Kind {
        int workType;
        bool spacerAlways; // a spacer before the body whatever the origin
        bool writesPeriod; // the task period and the room under it
        bool scrollsToTop; // after loading
    };
    LwWorkBrower(const Kind& kind, QWidget* parent);

    void insertReply(const LWCORE::LW_REPLY_DATA& reply, QTextCursor cursor);

    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    static LwBusiness* manager();
    // The first paragraph of that block kind (ReplyParagraph: any of a
    // reply's) whose block data carries the tag; invalid if none.
    enum { ReplyParagraph = -1 };
    QTextBlock blockWithTag(int64_t tag, int kind) const;
    // Reads the replies and writes them under the replies header.
    void showEarlier(int64_t workId, const std::vector<int64_t>& ids);
    static bool isReplyParagraph(const QTextBlock& block, int64_t replyId);
    // Removes a paragraph with its block data and separator.
    void deleteBlock(const QTextBlock& block);
    // Removes the paragraphs from first to last with their block data and
    // the separator before them.
    void deleteBlocks(const QTextBlock& first, const QTextBlock& last);
    void insertAttachment(QTextCursor& cursor, const Orvan::FileInfo& file, int64_t tag, int xOffset,
                          const QTextBlockFormat& format);
    void insertReplyBody(const LWCORE::LW_REPLY_DATA& reply, QTextCursor& cursor);
    void insertReplyPictures(const LWCORE::LW_REPLY_DATA& reply, QTextCursor& cursor);

    const Kind m_kind;
    TxReplyReplyObject* m_replyObject = nullptr;
    // Where the left button went down on a reply-to-reply name.
    QPoint m_replyPress;
};
