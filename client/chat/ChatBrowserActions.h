#pragma once

#include <QObject>
#include <QTextBlock>
#include <QTextCursor>

#include <functional>
#include <memory>
#include <string>

class BaseChatBrowser;
class Menu;
class QPoint;
class TxBlockData;
class UsrDefMenu;

// The message actions of a chat view (its Qt parent): the right-click menu
// of each kind of message (copy, save a picture, forward, send to the own
// devices, recall, delete locally) and the pop-up list under a file
// object's "more" button. GUI thread.
class ChatBrowserActions : public QObject {
    Q_OBJECT
public:
    explicit ChatBrowserActions(BaseChatBrowser* view);
    ~ChatBrowserActions() override;

    // Builds the file objects' list; nothing without a view.
    virtual void setupActionMenu();
    // Runs the menu of the message at pos (a viewport point) at the mouse
    // and frees it when it closes.
    void showContextMenu(const QPoint& pos);
    // The menu showContextMenu runs, parented to the view; null when none
    // shows (no view, or a picture that could not be loaded).
    std::unique_ptr<Menu> contextMenu(const QPoint& pos);
    // Shows the list under the view's tracked file object, or hides it.
    void showActionMenu(bool show);
    UsrDefMenu* actionMenu() const { return m_actionMenu.get(); }
    // The list goes when its window is deactivated, unless it is the new
    // active window itself.
    bool event(QEvent* e) override;

    // The message paragraph at pos (this one or the one before the tracked
    // cursor's) becomes the tracked block; false when neither holds pos.
    bool trackBlockAt(const QPoint& pos);
    // Invalid until a hit, and once that paragraph has left the view.
    QTextBlock trackedBlock() const;
    // Forwarding and sending to the own devices are offered (not in the
    // mass-message history).
    bool canRelay() const;
    // "撤回" is offered for the tracked message: an own one in a single or
    // group conversation window.
    bool canOfferRecall() const;
    // The tracked own message may still be recalled: within two minutes of
    // server time, or in a single chat while the peer has not read it.
    bool canRecall() const;

    // Takes the message paragraph (and the name line above it) out of the
    // view; false without block data.
    static bool removeMsgBlock(BaseChatBrowser* view, const QTextBlock& block);

    bool recallAllowed = true;
    bool deleteAllowed = true;

public slots:
    void slotCopy();
    void slotCopyImage();
    void slotCopyText();
    void slotCopyFile();
    void slotSaveAs();
    void slotRelay();
    void slotSend2Device();
    void slotActionClicked(int index);
    void slotRevokeMsg();
    void slotDeleteLocalMsg();

private:
    BaseChatBrowser* view() const;
    TxBlockData* trackedData() const;
    // The tracked block for a context-menu entry, the view's tracked block
    // for the action list.
    QTextBlock senderBlock() const;
    void tell(const QString& text) const;
    // "撤回" when offered (disabled also by the caller's reason), "删除" when
    // allowed.
    void addRecallEntry(Menu& menu, bool disabled);
    void addDeleteEntry(Menu& menu, bool disabled);
    void addRelayEntries(Menu& menu, bool relayEnabled, bool deviceEnabled);
    void fillMenu(Menu& menu, int kind);
    void fillFileMenu(Menu& menu);
    // Selects the tracked paragraph in the view (updates off meanwhile) and
    // runs copy on it; then the selection goes.
    void copyWholeBlock(const std::function<void()>& copy);
    void sendFileToDevice(const QTextBlock& block);

    // The tracked paragraph, followed through edits of the document, and
    // its message.
    QTextCursor m_tracked;
    std::string m_trackedId;
    std::unique_ptr<UsrDefMenu> m_actionMenu;
};

// Replaces the message paragraph (and the name line above it) by the tip
// "<sender>  撤回了一条消息", keeping the view's scroll position on what it
// showed; false without block data.
bool replaceMsgByRecallTip(BaseChatBrowser* view, const QTextBlock& block);
// The last message paragraph of msgId gets replaceMsgByRecallTip; false
// when the view holds no such message.
bool removeMsgById(BaseChatBrowser* view, const std::string& msgId);
