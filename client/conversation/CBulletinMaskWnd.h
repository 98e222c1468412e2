#pragma once

#include <QRect>
#include <QWidget>

#include <string>

class QLabel;
class QProgressBar;
class QTimer;

// The half-transparent cover an editor lays over its form while a bulletin
// is published: a centred white panel with "正在发布公告...", a thin bar
// following the upload of the bulletin's pictures, and at the end the
// outcome with its icon. After a failure it closes itself 500 ms later. A
// plain child widget of the editor; GUI thread.
class CBulletinMaskWnd : public QWidget {
    Q_OBJECT
public:
    // Built over rect (parent coordinates); the caller shows it.
    CBulletinMaskWnd(const QRect& rect, QWidget* parent);
    ~CBulletinMaskWnd() override;

    // Covers rect from now on; the visibility stays as it is.
    void placeMask(QRect rect);
    // The bulletin whose picture uploads move the bar.
    void setRoomId(const std::string& roomId);
    void setMsgId(const std::string& msgId);
    void setProgress(int percent);
    void showResult(bool ok);
    int progress() const;

public slots:
    void slotImagesUploadReport(std::string roomId, std::string msgId, int count, int index);
    void onTimer();

private:
    void applyRect();

    QRect m_maskRect;
    QWidget* m_panel = nullptr;
    QLabel* m_statusLabel = nullptr;
    QLabel* m_iconLabel = nullptr;
    QLabel* m_resultLabel = nullptr;
    QProgressBar* m_progressBar = nullptr;
    std::string m_roomId;
    std::string m_msgId;
    QTimer* m_closeTimer = nullptr;
};
