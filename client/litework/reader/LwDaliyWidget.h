#pragma once

#include "client/litework/reader/LwWorkWidget.h"

// The detail-and-reply panel of a daily log: any reader may reply; its
// picture dialog offers the picture types as one filter. GUI thread.
class LwDaliyWidget : public LwWorkWidget {
    Q_OBJECT
public:
    explicit LwDaliyWidget(QWidget* parent);
    ~LwDaliyWidget() override;

public slots:
    void slotDayEmoSelected(const std::string& emoId);
    void slotDayBrowserTrackEvent(int code, bool& handled);
    void on_btnDayRe_clicked();
    void on_btnDaySendFile_clicked();
    void on_btnDayPic_clicked();
    void on_btnDayFace_pressed();
    void on_btnDayScrnShot_clicked();
    void on_btnDayAt_clicked();
    void slotScrnShotDayMenuShow();
    void ReDay();
    void removeDayAttachmentWnd();
    void removeDayPictureWnd();
};
