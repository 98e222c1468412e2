#pragma once

#include "client/framework/BaseWnd.h"

#include <QPixmap>

#include <cstdint>

class QLabel;
class QStackedWidget;
class QTextEdit;

// The friend request ("添加好友"): one person with avatar, name and mobile, an
// invitation text, and the outcome of the request when the core reports it.
// Already a friend: opens on "对方和您已经是好友".
class RosterRequestWnd : public BaseWnd {
    Q_OBJECT
public:
    // Pages of the inner stack.
    enum Page { Compose = 0, Sending, Sent, AlreadyFriends, Failed };

    RosterRequestWnd(uint32_t uid, const QString& name, const QString& mobile, QWidget* parent);
    ~RosterRequestWnd() override;

    int page() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private slots:
    void slotEvent_friendAddResult(uint uid, int errCode);
    void on_btnOK_clicked();
    void on_btnCancel_clicked();
    void on_btnViewCard_clicked();

private:
    uint32_t m_uid;
    QString m_name;
    QString m_mobile;
    QPixmap m_avatar;
    QStackedWidget* m_pages = nullptr;
    QLabel* m_avatarPlace = nullptr;
    QTextEdit* m_text = nullptr;
};

// The friend-request window of the user: the open one, or a new one placed in
// the cascade of friend-request windows; shown and raised.
RosterRequestWnd* openRosterRequest(uint32_t uid);
