#pragma once

#include "client/litework/editors/LwEditWnd.h"

#include <QPointer>
#include <QTextCharFormat>

#include <cstdint>
#include <map>
#include <string>

class CFontColorBtn;
class ChatEmoticonWnd;
class LwTextEdit;
class QAction;
class QComboBox;
class QDateTimeEdit;
class QFontComboBox;
class QToolBar;

namespace LWCORE {
struct LW_ARTICLE_DATA;
}

// "撰写任务": a new task with its title, members, end date and reminder, a
// formatted body (fonts, sizes, styles, colour, lists, emoticons, pictures,
// screenshots) and attachments. Sending lists the task at once as sending and
// closes; the results of posting reach the task list. One editor at a time;
// opened again it shows the same input. GUI thread.
class LwTaskEditWnd : public LwEditWnd {
    Q_OBJECT
public:
    explicit LwTaskEditWnd(QWidget* parent);
    ~LwTaskEditWnd() override;

    // The one editor; with create made (without parent) when missing.
    static LwTaskEditWnd* instance(bool create);

    LwTextEdit* body() const { return textEdit; }
    QLineEdit* title() const { return titleEdit; }
    QDateTimeEdit* endDate() const { return dateTimeEdit; }
    QComboBox* remind() const { return remindCombo; }
    QToolBar* tools() const { return toolBar; }
    const std::map<uint32_t, std::string>& memberMap() const { return members; }

    // Drops of files on the body become attachments.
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
    void on_btnEditRole_clicked();
    void on_btnSend_clicked();
    void slotScreenShotCompleted();

private:
    void setupActions();
    void setupToolBar();
    void fillFontSizes();
    void setupTextEdit();
    void fontChanged(const QFont& font);
    void mergeFormatOnWordOrSelection(const QTextCharFormat& format);
    void removeList();
    void createList(int styleIndex);
    bool checkBeforeSend();
    void fillWork(LWCORE::LW_ARTICLE_DATA& work);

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
    QLineEdit* titleEdit = nullptr;
    QDateTimeEdit* dateTimeEdit = nullptr;
    QComboBox* remindCombo = nullptr;
    LwTextEdit* textEdit = nullptr;
    std::map<uint32_t, std::string> members;
};
