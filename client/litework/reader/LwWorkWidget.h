#pragma once

#include "client/app/CoreMetaTypes.h"

#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ChatEmoticonWnd;
class ChatTextEdit;
class LwAttachmentWnd;
class LwSendScopeWnd;
class LwDetailActions;
class LwWorkBrower;
class Menu;
class QPushButton;
class QVBoxLayout;
class UsrDefBtn;

namespace LWCORE {
struct LW_REPLY_DATA;
}

// What the detail-and-reply panels of the three work kinds share: the detail
// view over the reply input, the tool bar (emoticons, pictures, files, @,
// screenshots) with the reply button, the file and picture strips under it,
// the checks of a reply and its posting through the work-item core, the
// core's reply events and the actions on the view's links. LwTaskWidget,
// LwKnowWidget and LwDaliyWidget are its kinds; each wires its own named
// slots to the steps below. GUI thread.
class LwWorkWidget : public QWidget {
    Q_OBJECT
public:
    // What a kind changes.
    struct Kind {
        int workType;            // 0 knowledge, 1 task, 2 daily log
        const char* word;        // in the buttons' names: "Task", "Know", "Day"
        const char* browserName; // the detail view's object name
        const char* inputName;   // the reply input's
        const char* pictureName; // the picture strip's
        const char* toolsForm;   // the tool bar's form
        const char* pictureFilter;
        bool taskChecks; // a closed task and a member removed refuse replies
    };

    ~LwWorkWidget() override;

    // Shows that item; the input, the strips and the hovered author stay.
    void showWork(qint64 workId);
    qint64 workId() const { return m_workId; }

    LwWorkBrower* browser() const { return m_browser; }
    ChatTextEdit* input() const { return m_input; }
    LwDetailActions* actions() const { return m_actions; }
    // Null until first needed.
    LwAttachmentWnd* attachmentWnd() const { return m_attachmentWnd; }
    LwAttachmentWnd* pictureWnd() const { return m_pictureWnd; }
    ChatEmoticonWnd* emoticonWnd() const;
    Menu* screenShotMenu() const { return m_screenShotMenu.get(); }

    // Where a pop-up of that size goes over a tool button whose top-left
    // corner is at anchor: centred on it, kept 6 px inside the available
    // area's right edge, 6 px from the left when it would reach past 5.
    static QPoint popupPosition(const QPoint& anchor, int buttonWidth, const QSize& popup,
                                int availableRight);

    bool eventFilter(QObject* watched, QEvent* event) override;

public slots:
    void slotEvent_LiteWorkReplyImgUp(int err, std::string path, std::string url, std::string cachePath);
    void slotEvent_LwPullReplyResult(std::string requestId, int64_t workId, int count,
                                     std::vector<int64_t> ids, std::vector<int64_t> others,
                                     Orvan::ERROR_CODE code);
    void slotEvent_LwWorkReadMemberResult(int64_t workId, std::vector<unsigned int> uids);
    void slot_AtSomeBody();
    void slotScreenShotStart();
    void slotScreenShotCompleted();
    void slotScreenShotCancelled();
    void slotViewImage(const QString& file);
    void slot_AddAtSomebody(unsigned int uid, QString name, LwSendScopeWnd* window);

protected:
    // The browser becomes the panel's child.
    LwWorkWidget(const Kind& kind, LwWorkBrower* browser, QString& saveFolder, QWidget* parent);

    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    // The steps behind a kind's named slots.
    void sendReply();
    void chooseFiles();
    void choosePictures();
    // A new emoticon window over the emoticon button, shown.
    ChatEmoticonWnd* openEmoticons();
    void insertEmoticon(const std::string& emoId);
    void mentionFromToolBar();
    void startScreenShot();
    void showScreenShotMenu();
    void hideAttachmentWnd();
    void hidePictureWnd();

    QPushButton* toolButton(const char* what) const;
    UsrDefBtn* screenShotButton() const { return m_screenShotButton; }

private:
    void setupToolBar(QWidget* tools);
    LwAttachmentWnd* showAttachmentWnd();
    LwAttachmentWnd* showPictureWnd();
    void placeOver(QWidget* popup, QWidget* button) const;
    // The first refusal of the reply's checks, empty when it may go.
    QString replyRefusal();
    // Fills the reply from the input and the strips; false after its message.
    bool fillReply(LWCORE::LW_REPLY_DATA& reply);
    bool ownsScreenShot() const;
    void tell(const QString& text);

    const Kind m_kind;
    LwWorkBrower* m_browser;
    ChatTextEdit* m_input = nullptr;
    std::unique_ptr<Menu> m_screenShotMenu;
    UsrDefBtn* m_screenShotButton = nullptr;
    LwAttachmentWnd* m_attachmentWnd = nullptr;
    LwAttachmentWnd* m_pictureWnd = nullptr;
    QPointer<ChatEmoticonWnd> m_emoticonWnd;
    QVBoxLayout* m_layout = nullptr;
    QPointer<QWidget> m_screenShotOwner;
    qint64 m_workId = 0;
    // The link actions; they keep the "@ TA" menu and the hovered author.
    LwDetailActions* m_actions = nullptr;
};
