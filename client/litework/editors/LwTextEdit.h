#pragma once

#include "client/chat/ChatTextEdit.h"

// The body of the task and knowledge editors: the chat input, with pictures
// inserted from files scaled to fit 300 x 300 (work items carry larger
// pictures than chat messages). GUI thread.
class LwTextEdit : public ChatTextEdit {
    Q_OBJECT
public:
    explicit LwTextEdit(QWidget* parent = nullptr);
    ~LwTextEdit() override;

    void insertImage(const QString& path) override;
};
