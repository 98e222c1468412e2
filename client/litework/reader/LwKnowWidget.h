#pragma once

#include "client/litework/reader/LwWorkWidget.h"

// The detail-and-reply panel of a knowledge article: any reader may reply,
// whatever the role. GUI thread.
class LwKnowWidget : public LwWorkWidget {
    Q_OBJECT
public:
    explicit LwKnowWidget(QWidget* parent);
    ~LwKnowWidget() override;

public slots:
    void slotKnowEmoSelected(const std::string& emoId);
    void slotKnowBrowserTrackEvent(int code, bool& handled);
    void on_btnKnowRe_clicked();
    void on_btnKnowSendFile_clicked();
    void on_btnKnowPic_clicked();
    void on_btnKnowFace_pressed();
    void on_btnKnowScrnShot_clicked();
    void on_btnKnowAt_clicked();
    void slotScrnShotKnowMenuShow();
    void ReKnow();
    void removeKnowAttachmentWnd();
    void removeKnowPictureWnd();
};
