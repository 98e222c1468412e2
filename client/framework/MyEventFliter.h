#pragma once

#include <QObject>

class QWidget;

// Watches a loaded form: turns on its mouse tracking and gives it the arrow
// cursor when the mouse enters it, so the window's resize cursor does not
// stay over the form. It belongs to the form and goes with it.
class MyEventFliter : public QObject {
    Q_OBJECT
public:
    // A null target: nothing is watched.
    explicit MyEventFliter(QWidget* target);

    bool eventFilter(QObject* object, QEvent* event) override;

private:
    QWidget* m_target;
};
