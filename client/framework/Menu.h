#pragma once

#include <QMenu>

// The program's pop-up menu: frameless, its look from the style sheet's menu
// rule (a translucent shadow band where windows are composited).
class Menu : public QMenu {
    Q_OBJECT
public:
    explicit Menu(QWidget* parent = nullptr);

protected:
    bool event(QEvent* event) override;
};
