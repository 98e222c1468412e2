#pragma once

#include "client/framework/Menu.h"
#include "client/litework/reader/LwAttachActions.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>

class ChatTextEdit;
class LwTxHeadData;
class LwTxReplyData;
class LwSendScopeWnd;
class LwWorkBrower;
class QWidget;

// What a reply panel does with the links of its detail view, as the view's
// tracker reports them: the creator's and a reply author's card, the "@ TA"
// menu over a reply's avatar, answering and deleting a reply, the task
// member editor for the creator of an open task (else the member list), the
// readers for the creator, and the attachment links.
// Mentions and answers are written into the panel's reply input. GUI thread.
class LwDetailActions : public QObject {
    Q_OBJECT
public:
    // saveFolder: the panel kind's remembered save-as folder.
    LwDetailActions(QWidget* panel, LwWorkBrower* browser, ChatTextEdit* input, QString& saveFolder);
    ~LwDetailActions() override;

    uint32_t hoveredUid() const { return m_hoveredUid; }
    QString hoveredName() const { return m_hoveredName; }
    // The "@ TA" menu of the last hover over a reply's avatar; null before.
    Menu* atMenu() const { return m_atMenu; }

public slots:
    // The view's track events: 6 (hover changed) and 7 (link clicked).
    void slotBrowserTrackEvent(int code, bool& handled);
    // Mentions the hovered author in the input.
    void slot_AtSomeBody();
    // A member picked in a visible member list: mentioned in the input, and
    // the list closes.
    void slot_AddAtSomebody(unsigned int uid, QString name, LwSendScopeWnd* window);

private:
    void onHover();
    void onClick();
    void answerReply(LwTxReplyData* reply);
    void deleteReply(LwTxReplyData* reply);
    // Members of a task (the editor for its creator while open) or the
    // scope of another kind.
    void showMembers(LwTxHeadData* head);
    void editTaskMembers(LwTxHeadData* head);
    void showReaders(LwTxHeadData* head);
    // A member list of that mode over the panel, picks going to the input.
    void openMemberList(int listMode, const std::vector<uint32_t>& ids);

    QWidget* m_panel;
    LwWorkBrower* m_browser;
    ChatTextEdit* m_input;
    LwAttachActions m_attachments;
    QPointer<Menu> m_atMenu;
    uint32_t m_hoveredUid = 0;
    QString m_hoveredName;
};
