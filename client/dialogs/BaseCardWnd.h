#pragma once

#include "client/framework/BaseWnd.h"

#include <QPixmap>

class QPushButton;

// The base of the profile cards: a non-modal window that Escape closes, with
// the avatar painted over the form's "btnAvatar" button (the person picture
// until a photo was read) and the card's thin separator lines.
class BaseCardWnd : public BaseWnd {
    Q_OBJECT
public:
    BaseCardWnd();

    // Loads the description (slots connected by name) and finds the avatar button.
    void loadCard(const char* path);
    // Reads the picture (format from its content); a file that is no picture
    // is deleted, so that a damaged download is fetched again, and the
    // previous avatar stays.
    void setAvatarPath(const QString& path);
    const QPixmap& avatar() const { return m_avatar; }

public slots:
    void reject() override;

protected:
    void paintEvent(QPaintEvent* event) override;

    QPushButton* m_avatarBtn = nullptr;

private:
    QPixmap m_avatar;
};
