#pragma once

#include <QKeySequenceEdit>

// A key sequence editor that keeps only the first key combination recorded.
class CustomKeySequenceEdit : public QKeySequenceEdit {
    Q_OBJECT
public:
    using QKeySequenceEdit::QKeySequenceEdit;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
