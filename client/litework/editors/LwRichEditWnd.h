#pragma once

#include "client/litework/editors/LwEditWnd.h"

#include <QPointer>
#include <QTextCharFormat>

#include <string>

class CFontColorBtn;
class ChatEmoticonWnd;
class LwTextEdit;
class QAction;
class QComboBox;
class QFontComboBox;
class QToolBar;

namespace LWCORE {
struct LW_ARTICLE_DATA;
}

// What the task and knowledge editors share: the title, the tool bar with
// its emoticons, pictures (12 MiB at most), screenshots, attachments,
// fonts, sizes, colour, styles and lists, the formatted body taking dropped
// files as attachments, the checks before sending and the body's part of the
// work. Each editor adds its people and its kind. GUI thread.
class LwRichEditWnd : public LwEditWnd {
    Q_OBJECT
public:
    ~LwRichEditWnd() override;

    LwTextEdit* body() const { return textEdit; }
    QLineEdit* title() const { return titleEdit; }
    QToolBar* tools() const { return toolBar; }

    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void sigTextStyle(int style);

private slots:
    void insertEmotion();
    void insertPicture();
    void slotCutScreen();
    void slotEmoSelected(const std::string& emoId);
    void currentCharFormatChanged(const QTextCharFormat& format);
    void textColor(const QColor& c);
    void textBold();
    void textItalic();
    void textUnderLine();
    void bulletinList();
    void textStyle(int styleIndex);
    void orderList();
    void textFamily(const QString& f);
    void textSize(const QString& p);
    void slotViewImage(const QString& file);

protected slots:
    virtual void on_btnEditRole_clicked() = 0;
    virtual void on_btnSend_clicked() = 0;
    void slotScreenShotCompleted();

protected:
    explicit LwRichEditWnd(QWidget* parent);

    // The description, the title, the tool bar in layout_Tool and the body at
    // bodyPosition of verticalLayout.
    void buildEditor(const QString& description, int bodyPosition);
    // The emoticon picker's parent: none (a window of its own) unless given.
    virtual QWidget* emoticonParent() { return nullptr; }
    bool checkBeforeSend();
    // A new work of the kind from the title and the body: sending, read,
    // written here now by the signed-in user, with the finished attachments.
    void fillBody(LWCORE::LW_ARTICLE_DATA& work, int type);

    QLineEdit* titleEdit = nullptr;
    LwTextEdit* textEdit = nullptr;

private:
    void setupActions();
    void setupToolBar();
    void fillFontSizes();
    void setupTextEdit(int bodyPosition);
    void fontChanged(const QFont& font);
    void mergeFormatOnWordOrSelection(const QTextCharFormat& format);
    void removeList();
    void createList(int styleIndex);

    QAction* emotionAct = nullptr;
    QAction* pictureAct = nullptr;
    QAction* cutAct = nullptr;
    QAction* attachmentAct = nullptr;
    CFontColorBtn* colorButton = nullptr;
    QAction* boldAct = nullptr;
    QAction* italicAct = nullptr;
    QAction* underlineAct = nullptr;
    QAction* bulletListAct = nullptr;
    QAction* orderListAct = nullptr;
    QPointer<ChatEmoticonWnd> emoticonWnd;
    QToolBar* toolBar = nullptr;
    QFontComboBox* fontCombo = nullptr;
    QComboBox* sizeCombo = nullptr;
};
