#pragma once

#include "client/litework/reader/LwWorkBrower.h"

// The detail view of a daily log: a spacer before the body whatever the origin.
class LwDaliyBrower : public LwWorkBrower {
    Q_OBJECT
public:
    explicit LwDaliyBrower(QWidget* parent = nullptr);
    ~LwDaliyBrower() override;
};
