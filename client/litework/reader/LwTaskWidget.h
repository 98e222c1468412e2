#pragma once

#include "client/litework/reader/LwWorkWidget.h"

// The detail-and-reply panel of a task: a reply to a closed task, or from a
// member taken off it, is refused. GUI thread.
class LwTaskWidget : public LwWorkWidget {
    Q_OBJECT
public:
    explicit LwTaskWidget(QWidget* parent);
    ~LwTaskWidget() override;

public slots:
    void slotTaskEmoSelected(const std::string& emoId);
    void slotTaskBrowserTrackEvent(int code, bool& handled);
    void on_btnTaskRe_clicked();
    void on_btnTaskSendFile_clicked();
    void on_btnTaskPic_clicked();
    void on_btnTaskFace_pressed();
    void on_btnTaskScrnShot_clicked();
    void on_btnTaskAt_clicked();
    void slotScrnShotTaskMenuShow();
    void ReTask();
    void removeTaskAttachmentWnd();
    void removeTaskPictureWnd();
};
