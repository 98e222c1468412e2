#pragma once

#include <QWidget>

#include <memory>

class QLabel;
class QMovie;

// The login window's waiting page while a login runs: the account's avatar,
// three moving dots and a Cancel button (goCancel).
class WaittingSheet : public QWidget {
    Q_OBJECT
public:
    explicit WaittingSheet(QWidget* parent);
    ~WaittingSheet() override;

    // Scaled to 90x90; a null picture keeps the one shown.
    void setAvatar(const QPixmap& avatar);
    void startMovie();
    void stopMovie();
    bool isMovieRunning() const;

signals:
    void goCancel();

private:
    QLabel* m_avatar = nullptr;
    std::unique_ptr<QMovie> m_movie;
};
