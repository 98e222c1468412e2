#pragma once

#include "client/framework/BaseWnd.h"

class QComboBox;

// The scope drop-down of the history search: "最近一个月", "最近三个月",
// "最近一年" or "全部" (scope 1 to 4). OK reports the chosen scope with
// sigResult and closes; Cancel, Escape or a click outside close without a
// signal. Deleted when closed.
class SearchScopeWnd : public BaseWnd {
    Q_OBJECT
public:
    // The combo shows the scope (any other value: "全部").
    SearchScopeWnd(QWidget* parent, int scopeIndex);

    // Right edges aligned under the button at p (its global top left), kept
    // 6 px inside the primary screen's available area.
    void placeBelow(const QPoint& p, const QRect& button);
    int scopeValue() const { return m_value; }

signals:
    void sigResult(int scopeIndex);

public slots:
    void slotBtnOk();
    void slotBtnCancle();
    void reject() override;

private:
    QComboBox* m_combo = nullptr;
    int m_value;
};
