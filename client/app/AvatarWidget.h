#pragma once

#include <QPixmap>
#include <QPushButton>

#include <cstdint>

// A button that shows a user's avatar stretched to its own size, grey while
// the user is offline, with only the style sheet's decoration drawn over it.
class AvatarWidget : public QPushButton {
    Q_OBJECT
public:
    explicit AvatarWidget(QWidget* parent = nullptr);
    ~AvatarWidget() override;

    // The picture of the file (format from its content), or the person
    // picture when it cannot be read.
    void setAvatarFile(const QString& path);
    // The user's avatar from the avatar cache (the person picture without one).
    void setUserAvatar(uint32_t uid);
    void setOffline(bool offline);

    const QPixmap& avatar() const { return m_avatar; }
    bool isOffline() const { return m_offline; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_avatar;
    bool m_offline = false;
};
