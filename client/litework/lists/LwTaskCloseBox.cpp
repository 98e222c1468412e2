/*
 * Passes the user's answer out through done: the button stores the text in m_comment and ends with
 * 1, while closing the window ends with 2 and leaves m_comment empty.
 */
#include "client/litework/lists/LwTaskCloseBox.h"

#include "client/framework/WidgetHelpers.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPlainTextEdit>

LwTaskCloseBox::LwTaskCloseBox(QWidget* parent) : BaseWnd(parent)
{
    loadDescription(QStringLiteral(":/wnd/LiteWork/taskclosebox.xml"), true);
    setResizable(false);
    // The label comes from the loaded description, so loadDescription has to run first; a form
    // without it only loses the text styling.
    if (auto* label = findChild<QLabel*>(QStringLiteral("taskcloselabelTitle"))) {
        label->setText(tr("一句话点评（任务关闭后，只能查看不能修改）。"));
        label->setFont(makeFont(QStringLiteral("微软雅黑"), 10));
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, QColor(QStringLiteral("#C9BBC1")));
        label->setPalette(palette);
        label->setOpenExternalLinks(true);
    }
    setWindowTitle(tr("关闭任务"));
}

LwTaskCloseBox::~LwTaskCloseBox() = default;

void LwTaskCloseBox::on_taskclosebtnclose_clicked()
{
    // The text is copied before done ends the dialog, so comment() is ready when exec returns.
    if (auto* edit = findChild<QPlainTextEdit*>(QStringLiteral("taskcloseplainTextEdit")))
        m_comment = edit->toPlainText();
    done(1);
}

void LwTaskCloseBox::closeEvent(QCloseEvent* event)
{
    BaseWnd::closeEvent(event);
    done(2);
}
