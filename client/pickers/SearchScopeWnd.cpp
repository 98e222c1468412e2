/*
 * Asks for a search period in a small drop-down and hands the choice back as a number from 1 to 4.
 * The constructor preselects the caller's scope, placeBelow positions the window at the button
 * that opened it, and OK emits the result before closing. Cancel and reject set the value to 0 and
 * emit nothing.
 */
#include "client/pickers/SearchScopeWnd.h"

#include "client/framework/WidgetHelpers.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>

namespace {

const int kScreenGap = 6;

} // namespace

SearchScopeWnd::SearchScopeWnd(QWidget* parent, int scopeIndex) : BaseWnd(parent), m_value(scopeIndex)
{
    loadDescription(QStringLiteral(":/wnd/searchScopeWnd.xml"), true);
    setObjectName(QStringLiteral("searchScopeWnd"));
    setResizable(false);
    m_combo = findChild<QComboBox*>(QStringLiteral("comboBox_time"));
    m_combo->addItems({tr("最近一个月"), tr("最近三个月"), tr("最近一年"), tr("全部")});
    m_combo->setCurrentIndex(3);
    for (const char* name : {"search_btn_ok", "search_btn_cancle"}) {
        auto* button = findChild<QPushButton*>(QLatin1String(name));
        button->setFont(makeFont(QStringLiteral("微软雅黑"), 9));
        button->setStyleSheet(QStringLiteral("QPushButton{color:#ffffff;}"));
    }
    // Scopes count from 1 and combo rows from 0: scope 2 selects row 1. Other values keep the last
    // row, set above.
    if (scopeIndex >= 1 && scopeIndex <= 4)
        m_combo->setCurrentIndex(scopeIndex - 1);
    connect(findChild<QPushButton*>(QStringLiteral("search_btn_ok")), &QPushButton::clicked, this,
            &SearchScopeWnd::slotBtnOk);
    connect(findChild<QPushButton*>(QStringLiteral("search_btn_cancle")), &QPushButton::clicked, this,
            &SearchScopeWnd::slotBtnCancle);
}

void SearchScopeWnd::placeBelow(const QPoint& p, const QRect& button)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
    adjustSize();
    // A window 200 wide under a button 60 wide at x 500 gives d = 140 and x = 360, so both right
    // edges lie at 560. The width is only right after adjustSize.
    const int d = width() - button.width();
    int x = p.x() - d;
    if (p.x() - d < kScreenGap)
        x = kScreenGap;
    else if (p.x() + d > area.right() - kScreenGap)
        x = area.right() - kScreenGap - width();
    move(x, p.y() + button.height());
}

void SearchScopeWnd::slotBtnOk()
{
    const QString text = m_combo->currentText();
    // The choice is matched by its text, so these strings must stay the same as those put into the
    // combo; an unmatched text counts as 4.
    if (text == tr("最近一个月"))
        m_value = 1;
    else if (text == tr("最近三个月"))
        m_value = 2;
    else if (text == tr("最近一年"))
        m_value = 3;
    else
        m_value = 4;
    emit sigResult(m_value);
    close();
}

void SearchScopeWnd::slotBtnCancle()
{
    m_value = 0;
    close();
}

void SearchScopeWnd::reject()
{
    m_value = 0;
    QDialog::reject();
}
