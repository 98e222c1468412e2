#pragma once

#include "client/framework/AnswerScript.h"

#include <QStringList>

// Answers for the file and folder dialogs: the chosen paths, empty for a
// cancelled dialog. The dialog records its caption and start folder.
class FileDialogAnswerer : public AnswerScript<QStringList> {
public:
    static FileDialogAnswerer& instance();
};
