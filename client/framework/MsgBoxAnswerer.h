#pragma once

#include "client/framework/AnswerScript.h"

// Answers for the program's message boxes: 1 OK, 2 Cancel or closed, 0 Escape.
// The box records its title and text.
class MsgBoxAnswerer : public AnswerScript<int> {
public:
    static MsgBoxAnswerer& instance();
};
