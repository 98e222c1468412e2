#pragma once

#include <QList>
#include <QTextEdit>
#include <QUrl>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

class Menu;
class TxAtSomeBodyObject;
class TxReplyReplyObject;

// The rich-text input of conversation windows and work-item panels: text,
// emoticons, pictures and @-mentions; turns its document into message parts
// or one message text, keeps the clipboard's pictures, files, HTML and text
// apart, and sends with Enter or Ctrl+Enter. GUI thread.
class ChatTextEdit : public QTextEdit {
    Q_OBJECT
public:
    // data: const std::vector<OrvanMsgBlock>* for kind 1 (rich text), QString*
    // for kinds 2 (expression) and 6 (picture); valid during the call only.
    using MsgPartCallback = void (*)(int partKind, void* data, void* context,
                                     std::vector<unsigned int>* mentionIds);
    // Input flags of collectMsgParts.
    enum InputFlag { OverLimit = 1, HasText = 2, HasObjects = 4 };

    explicit ChatTextEdit(QWidget* parent = nullptr);
    ~ChatTextEdit() override;

    // Empties the document, alignment left and absolute.
    void resetInput();
    // Inserts the picture file at the cursor, scaled to fit 160 x 160 when
    // scaleImages is set.
    virtual void insertImage(const QString& path);
    // Hands each message part to fn in document order; 0 for an empty input,
    // 1 over maxLength (nothing handed on), else the input flags.
    int collectMsgParts(MsgPartCallback fn, void* context);
    // Takes out of the input the parts the last collectMsgParts handed on
    // whose flag is set (by their order), keeping the others where they were.
    void removeCollectedParts(const std::vector<bool>& taken);
    // 1 over maxLength (text untouched); else the whole message text and 0.
    int getMsgText(QString& text);
    // The answered user of the first reply-to-reply object; 0 without one.
    unsigned int replyReplyUserId();

    // uid -> name of the editor's mentions, one entry per user; empty for null.
    static std::map<unsigned int, std::string> collectAtUsers(QTextEdit* editor);
    // The texts / user ids of the editor's mentions, without repeats, in order.
    static std::vector<std::string> mentionTexts(QTextEdit* editor);
    static std::vector<unsigned int> mentionIds(QTextEdit* editor);
    // A new "<32 hex>.png" path in the cut-pictures folder, else the image folder.
    static QString newPngPath(bool cutPictures);
    // RichCore's parse callback; context is the paste being collected.
    static void onHtmlParsed(int kind, const char* text, int length, int64_t context);

    // Handlers of the input's mention and reply-to-reply objects (write new
    // objects through them).
    TxAtSomeBodyObject* mentionObject() const { return m_mentions; }
    TxReplyReplyObject* replyObject() const { return m_replies; }

    Menu* contextMenu = nullptr;
    int maxLength = 5000;
    bool splitParts = true;
    bool dragEnabled = false;
    bool scaleImages = true;
    bool rebuildPastedHtml = false;
    bool skipResourceImages = false;
    bool handleSendKeys = true;

signals:
    void viewImage(const QString& file);
    void sendMessage();
    void pasteFiles(const QList<QUrl>& files);
    void inputAtChat();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

    // insertImage with another box (derived inputs).
    void insertImageFitting(const QString& path, const QSize& box);

private:
    int analyseInput() const;
    void collectSplit(MsgPartCallback fn, void* context);
    void collectWhole(MsgPartCallback fn, void* context);
    void pasteImage(const QMimeData* source);
    void pasteHtml(const QMimeData* source);
    struct PastedHtml;
    // RichCore's parse of pasted HTML, whole (body) or rebuilt; any thread.
    static PastedHtml parsePasted(const std::string& html, bool body, bool emoticonsOnly);
    void insertPasted(const PastedHtml& pasted);
    // Inserts pasted HTML; pictures it names that the input does not hold
    // (a local file outside the picture folders) are left out.
    void insertPastedHtml(const QString& html);
    // True when the document holds the picture: added by the input itself,
    // a resource of the program or a file of the picture folders.
    bool holdsPicture(const QString& name) const;
    bool onObjectAt(const QPoint& pos) const;

    TxAtSomeBodyObject* m_mentions = nullptr;
    TxReplyReplyObject* m_replies = nullptr;
    // The document range [first, second) of each part handed on, in order.
    std::vector<std::pair<int, int>> m_partRanges;
};
