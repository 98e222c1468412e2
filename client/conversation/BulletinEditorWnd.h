#pragma once

#include "client/app/CoreMetaTypes.h"
#include "client/framework/BaseWnd.h"

#include <QPointer>
#include <QTextCharFormat>
#include <QTextListFormat>

#include <string>

class AddAttachmentWnd;
class CBulletinMaskWnd;
class CFontColorBtn;
class ChatEmoticonWnd;
class ChatTextEdit;
class QAction;
class QComboBox;
class QFontComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QTimer;
class QToolBar;
class QVBoxLayout;

// The window in which a bulletin for an organisation group is written and
// published: a title, a formatted body (fonts, sizes, styles, colour, lists,
// emoticons, pictures, screenshots) and up to nine attached files uploading
// while the user writes. Publishing turns the body into the bulletin record
// with RichCore and sends it to the group's bulletin room under the
// publishing mask; success closes the editor half a second after the
// result, failure leaves it as it was. One editor per bulletin room
// (showFor). GUI thread.
class BulletinEditorWnd : public BaseWnd {
    Q_OBJECT
public:
    BulletinEditorWnd(const std::string& roomId, const QString& groupName);
    ~BulletinEditorWnd() override;

    // The room's editor, registered (and so placed) when new, then shown.
    static BulletinEditorWnd* showFor(const std::string& roomId, const QString& groupName);

    const std::string& roomId() const { return m_roomId; }
    const std::string& sentMsgId() const { return m_sentMsgId; }
    QLineEdit* titleEdit() const { return m_titleEdit; }
    ChatTextEdit* body() const { return m_body; }
    // Null until the first attachment, or the first publish.
    AddAttachmentWnd* attachments() const { return m_attachments; }
    CBulletinMaskWnd* mask() const { return m_mask; }

    // Drops on the body become attachments; a resized body re-places the mask.
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void sigTextStyle(int style);

public slots:
    void slotEvent_msgSendResult(std::string roomId, std::string msgId, bool bIsShowGrpRd,
                                 Orvan::ERROR_CODE errCode);
    void slotEvent_orgChanged(Orvan::DATA_CHANGE_TYPE type, uint rootGroupId, std::string name);
    void insertEmotion();
    void insertPicture();
    void attachment();
    void underLineColor();
    void bulletinList();
    void orderList();
    void currentCharFormatChanged(const QTextCharFormat& format);
    void cursorPositionChanged();
    void textBold();
    void textItalic();
    void textUnderLine();
    void textFamily(const QString& family);
    void textSize(const QString& size);
    void textStyle(int style);
    void textColor(const QColor& color);
    void on_btnPublish_clicked();
    void textBackgroundColor();
    void slotEmoSelected(const std::string& emoId);
    void removeAttachmentWnd();
    void slotCutScreen();
    void onTimer();
    void slotScreenShotStart();
    void slotScreenShotCompleted();
    void slotScreenShotCancelled();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildWindow();
    void buildToolBar(QHBoxLayout* row);
    QAction* addToolAction(const QString& tip, const char* buttonName);
    QAction* addStyleAction(const QString& icon, const QString& tip);
    void buildBody(QVBoxLayout* column);
    QLabel* separatorLine(const char* name);
    void mergeFormat(const QTextCharFormat& format);
    void applyList(QTextListFormat::Style style, int indentStep);
    void ensureAttachmentList();
    bool dropFiles(QEvent* event);
    bool canPublish();
    void refuse(const QString& text);
    QRect maskRect() const;
    void setGroupTitle();

    CBulletinMaskWnd* m_mask = nullptr;
    QLineEdit* m_titleEdit = nullptr;
    CFontColorBtn* m_colorButton = nullptr;
    ChatTextEdit* m_body = nullptr;
    QToolBar* m_toolBar = nullptr;
    QAction* m_emotionAction = nullptr;
    QAction* m_pictureAction = nullptr;
    QAction* m_screenShotAction = nullptr;
    QAction* m_attachmentAction = nullptr;
    QAction* m_boldAction = nullptr;
    QAction* m_italicAction = nullptr;
    QAction* m_underlineAction = nullptr;
    QAction* m_bulletListAction = nullptr;
    QAction* m_orderedListAction = nullptr;
    QFontComboBox* m_fontCombo = nullptr;
    QComboBox* m_sizeCombo = nullptr;
    QTimer* m_closeTimer = nullptr;
    QPointer<QWidget> m_screenShotStarter;
    std::string m_roomId;
    std::string m_sentMsgId;
    QString m_groupName;
    AddAttachmentWnd* m_attachments = nullptr;
    QPointer<ChatEmoticonWnd> m_emoticonWnd;
    QHBoxLayout* m_bodyLayout = nullptr;
};
