#pragma once

#include "client/framework/AnswerScript.h"

#include <QStringList>

// Answers for the file and folder dialogs: the chosen paths, empty for a
// cancelled dialog. The dialog records its caption, start folder or proposed
// path, and the save dialog its filter as the question's detail.
class FileDialogAnswerer : public AnswerScript<QStringList> {
public:
    static FileDialogAnswerer& instance();
};
