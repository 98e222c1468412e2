#pragma once

#include "client/litework/reader/LwWorkBrower.h"

// The detail view of a task: its period bar under the content.
class LwTaskBrower : public LwWorkBrower {
    Q_OBJECT
public:
    explicit LwTaskBrower(QWidget* parent = nullptr);
    ~LwTaskBrower() override;
};
