/*
 * Fills the form loaded from messagebox.xml and ends the modal run with done(), whose code exec()
 * returns to showMsgBox as the answer. Widgets are found by object name, and one the form lacks is
 * skipped. A scripted answer is taken before the box is built, so no window appears then.
 */
#include "client/framework/MsgBox.h"

#include "client/framework/MsgBoxAnswerer.h"
#include "client/framework/PlainText.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>

MsgBox::MsgBox(QWidget* parent, const QString& title, const QString& text, int withCancel)
    : BaseWnd(parent), m_warning(QStringLiteral(":/images/MessageBox/warning.png")), m_withCancel(withCancel)
{
    loadDescription(QStringLiteral(":/wnd/messagebox.xml"), true);
    if (auto* label = findChild<QLabel*>(QStringLiteral("labelTitle")))
        setPlainText(label, windowTitle());
    if (auto* icon = findChild<QLabel*>(QStringLiteral("icon")))
        icon->setPixmap(m_warning);
    if (auto* label = findChild<QLabel*>(QStringLiteral("text")))
        setPlainText(label, text);
    if (m_withCancel == 0) {
        if (auto* cancel = findChild<QPushButton*>(QStringLiteral("btnCancel")))
            cancel->hide();
    }
    // Enter answers OK wherever the focus is.
    if (auto* ok = findChild<QPushButton*>(QStringLiteral("btnOK")))
        ok->setDefault(true);
    setWindowTitle(title);
}

void MsgBox::on_btnOK_clicked()
{
    done(1);
}

void MsgBox::on_btnCancel_clicked()
{
    done(2);
}

// The base handler is not called: closing ends the run with Cancel's code.
void MsgBox::closeEvent(QCloseEvent*)
{
    done(2);
}

int showMsgBox(QWidget* parent, const QString& title, const QString& text, bool withCancel)
{
    int answer = 0;
    if (MsgBoxAnswerer::instance().take(title, text, answer))
        return answer;
    // Held by a guard: closing the parent while the box runs takes the box along.
    QPointer<MsgBox> box = new MsgBox(parent, title, text, withCancel ? 1 : 0);
    const int result = box->exec();
    // The guard is null when the parent was destroyed during exec() and took the box with it; a
    // plain pointer would dangle here.
    if (box)
        box->deleteLater();
    return result;
}
