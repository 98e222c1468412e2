#pragma once

#include "client/litework/reader/LwWorkBrower.h"

// The detail view of a knowledge article: the view goes back to its top after each load.
class LwKnowBrower : public LwWorkBrower {
    Q_OBJECT
public:
    explicit LwKnowBrower(QWidget* parent = nullptr);
    ~LwKnowBrower() override;
};
