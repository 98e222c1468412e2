#pragma once

#include "client/framework/BaseWnd.h"

#include <QPixmap>

// The program's message box: a warning icon, a text, OK and an optional
// Cancel, run through BaseWnd::msgBox. Its result is 1 for OK, 2 for Cancel
// and for closing it, 0 for Escape.
class MsgBox : public BaseWnd {
    Q_OBJECT
public:
    // Any withCancel other than 0 keeps the Cancel button.
    MsgBox(QWidget* parent, const QString& title, const QString& text, int withCancel);

protected slots:
    void on_btnOK_clicked();
    void on_btnCancel_clicked();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QPixmap m_warning;
    int m_withCancel;
};

// Asks MsgBoxAnswerer first, else runs a message box over the parent (none:
// a top-level box); the box's result.
int showMsgBox(QWidget* parent, const QString& title, const QString& text, bool withCancel);
