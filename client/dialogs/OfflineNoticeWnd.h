#pragma once

#include "client/app/CoreMetaTypes.h"
#include "client/framework/BaseWnd.h"

class QLabel;

// "下线通知": the server signed the user out because the account signed in on
// another computer or its password was changed elsewhere; offers to sign in
// again. Stays on top; at most one exists; closing frees it.
class OfflineNoticeWnd : public BaseWnd {
    Q_OBJECT
public:
    static OfflineNoticeWnd* instance(bool create);
    ~OfflineNoticeWnd() override;

    // The notice for a sign-out the core reported: a connection conflict or a
    // changed password refresh and show the one notice; other reasons show
    // none. The user's recorded reason must be up to date.
    static void notify(Orvan::OFFLINE code);

    // The text of the user's recorded reason (other reasons keep the text),
    // then shows the notice.
    void updateText();

signals:
    // Closed without handing over to the password dialog: the password must
    // be entered again.
    void signalPwdChanged();

private slots:
    void on_btnOK_clicked();
    void on_btnCancel_clicked();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    OfflineNoticeWnd();

    QLabel* m_text = nullptr;
    bool m_pswdDialogShown = false;
};
