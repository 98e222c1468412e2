#pragma once

#include "client/chat/TextBrowser.h"
#include "core/db/msgdb/MsgRecords.h"
#include "core/filetransfer/FileInfoExt.h"
#include "core/messaging/P2PFtInfo.h"

#include <QPoint>
#include <QTextBlock>
#include <QTextCursor>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class ChatBrowserActions;
class OrvanMsgBlock;
class QTextBlockFormat;
class TxAtSomeBodyObject;
class TxBlockData;
class TxBlockFileData;
class TxTracker;
struct ChatMsgItem;

// The message view that every chat list builds on: writers insert through
// an insertion cursor of its own (apart from the user's selection), each
// message paragraph carries its block data, the viewport's mouse goes to a
// TxTracker whose track events the view re-emits, a click on an @-mention
// opens the user's card, a double click on a picture asks to view it, Ctrl+C
// copies the selected message, and file blocks listen to its transfer
// signals. Subclasses shape the layout through the virtual operations.
class BaseChatBrowser : public TextBrowser {
    Q_OBJECT
public:
    explicit BaseChatBrowser(QWidget* parent = nullptr);
    ~BaseChatBrowser() override;

    // Empties the view; the tracker forgets what it followed.
    virtual void clearMsgs();
    virtual void setBubbleMode(bool on);
    virtual void emptyHook(std::string);
    virtual void insertReminderItem(ChatMsgItem& item);
    virtual void insertMsgHeader(std::string msgId, uint32_t senderUid, const QString& senderName,
                                 int64_t timeMs);
    virtual void emptyHook2();
    // A new paragraph with a default format at the insertion cursor.
    virtual void insertParagraph();
    // Left and absolute alignment, a 5 px line height.
    virtual void formatBlock(QTextBlockFormat& format, TxBlockData* data);
    // The format on the insertion cursor's paragraph, the data its user data.
    virtual void applyBlock(QTextBlockFormat& format, TxBlockData* data);

    // Starts a message paragraph at the insertion cursor (formatBlock,
    // applyBlock, the format once more).
    void startMsgBlock(TxBlockData* data);
    // The object character (type 4097) of data at the insertion cursor.
    void insertObjectChar(TxBlockData* data);

    // Writers of stored and received messages: by read state and kind; a
    // recalled message becomes its notice, unknown kinds write nothing.
    void insertMsg(ChatMsgItem& item);
    // A text message without header (the history search).
    void insertHtmlMsg(ChatMsgItem& item);
    // Writers of the user's own messages; each scrolls to the bottom.
    void insertOwnTextMsg(const std::string& msgId, const QString& html, int64_t timeMs);
    void insertOwnImageMsg(const std::string& msgId, const QString& path, int64_t timeMs);
    void insertOwnBulletinMsg(const std::string& msgId, const std::string& bulletinHtml, int64_t timeMs);
    void insertOwnMsgBlocks(const std::string& msgId, const std::vector<OrvanMsgBlock>& segments, int64_t timeMs,
                            const std::vector<uint32_t>& mentionedIds);
    void insertCardMsg(const std::string& msgId, int64_t timeMs, uint32_t cardUserId, const QString& cardName);
    // An own file or folder being sent, following its transfer (roomId is
    // not read; peerIsSelf 0 shows the peer's read state).
    void insertFileMsg(const std::string& roomId, const std::string& msgId, const QString& path, double timeMs,
                       int peerIsSelf, bool isFolder, bool isOffline, int64_t size);
    // An own forwarded file, finished; it follows no transfer.
    void insertRelayFileMsg(const std::string& msgId, const QString& path, int64_t timeMs, bool peerIsSelf);
    // Tips and links: no header, no scrolling. Type 3 has the warning icon.
    void insertTipText(const QString& text, int type);
    // The tip with the first linkText in it a link (href linkText, name "verify").
    void insertVerifyTip(const QString& text, const QString& linkText);
    // A link such as "查看更多消息" on a paragraph of its own.
    void insertLinkButtonBlock(int id, const QString& caption);
    // The same link inline, the cursor staying behind it.
    void insertLinkButton(int id, const QString& caption);
    QTextCursor insertCursor() const { return m_insertCursor; }
    void setInsertCursor(const QTextCursor& cursor) { m_insertCursor = cursor; }
    bool moveInsertCursorToEnd();
    QTextBlock trackedBlock() const;
    int trackedButtonId() const;
    QTextCursor trackedCursor() const;
    // Has the tracker forget its buttons (before paragraphs are removed).
    bool resetTracker();
    // Removes the first paragraph (such as a link to older messages); the
    // insertion cursor stays at the start of the document.
    void removeFirstBlock();
    TxTracker* tracker() const { return m_tracker; }
    // Attaches the message actions (made with the view as parent) and
    // builds their pop-up list.
    void setActions(ChatBrowserActions* actions);
    ChatBrowserActions* actions() const { return m_actions; }
    TxAtSomeBodyObject* mentionObject() const { return m_mentionObject; }

    bool isScrolledToBottom() const;
    void scrollToTop();
    void scrollToBottom();
    // Brings the first paragraph of the message into view.
    void locateMsg(std::string msgId);

    void emitFileTransfer(const Orvan::FileInfo& info, const Orvan::FileInfoExt& infoext);
    void emitP2pFileSend(const std::string& roomid, const Orvan::P2PFtSendInfo& info);
    void emitP2pFileRecv(const std::string& roomid, const Orvan::P2PFtRecvInfo& info);
    void onBulletinPublished(const std::string& msgId);

    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void trackEvent(int event, bool& handled);
    void viewportScrolled(int delta);
    void fileTransfer(const Orvan::FileInfo& info, const Orvan::FileInfoExt& infoext);
    void p2pfileSend(const std::string& roomid, const Orvan::P2PFtSendInfo& ifo);
    void p2pfileRecv(const std::string& roomid, const Orvan::P2PFtRecvInfo& ifo);

protected:
    // The picture at path, or the error picture; false for the latter.
    bool insertPicture(const QString& path);
    // Segments of a text cut at its mentions (splitAtMentions) at cursor: text
    // segments as HTML with at most kOutsidePictureCap pictures in all, each
    // mention ("@" + name + " ") as the mention object of the user that uidOf
    // gives for its text (0: nobody known).
    void insertSegments(QTextCursor& cursor, const std::vector<OrvanMsgBlock>& segments,
                        const std::function<uint32_t(const std::string& mention)>& uidOf);
    // The view's transfer reports and the user's going offline reach the block.
    void connectFileBlock(TxBlockFileData* block);

    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Ctrl+C on a selected text message or a picture; false when neither.
    bool copySelection();
    void insertTextItem(ChatMsgItem& item);
    // File and voice messages; false for every other kind (nothing written).
    bool insertTransferItem(ChatMsgItem& item);
    void insertImageItem(ChatMsgItem& item);
    // Segments at the insertion cursor, each mention one of mentionedIds
    // known by the name the user has here.
    void insertSegments(const std::vector<OrvanMsgBlock>& segments,
                        const std::vector<uint32_t>& mentionedIds);
    void insertOwnHeader(const std::string& msgId, int64_t timeMs);
    void insertItemHeader(const ChatMsgItem& item);
    // The one-cell tip table, its paragraph holding tip; the cursor in the cell.
    void insertTipLine(const QString& text, TxBlockData* tip);

    QTextCursor m_insertCursor;
    TxTracker* m_tracker = nullptr;
    ChatBrowserActions* m_actions = nullptr;
    TxAtSomeBodyObject* m_mentionObject = nullptr;
    QPoint m_pressPoint;
};
