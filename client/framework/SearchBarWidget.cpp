#include "client/framework/SearchBarWidget.h"

#include "client/framework/SearchResultView.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

SearchBarWidget::SearchBarWidget(QWidget* parent)
    : QWidget(parent), m_edit(new QLineEdit(this)), m_clear(new QToolButton(this))
{
    setAttribute(Qt::WA_StyledBackground, true);
    setFixedHeight(28);
    setStyleSheet("SearchBarWidget { background: #ffffff; border: 1px solid #d9d9d9; border-radius: 4px; }"
                  "SearchBarWidget QLineEdit { border: none; background: transparent; }"
                  "SearchBarWidget QToolButton { border: none; color: #999999; }"
                  "SearchBarWidget QToolButton:hover { color: #333333; }");
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 0, 4, 0);
    layout->setSpacing(4);
    auto* icon = new QLabel(this);
    icon->setObjectName("searchIcon");
    icon->setPixmap(QPixmap(":/images/Search/search.png"));
    icon->setFixedSize(16, 16);
    icon->setScaledContents(true);
    m_edit->setObjectName("searchEdit");
    m_edit->setPlaceholderText(tr("搜索"));
    m_edit->installEventFilter(this);
    m_clear->setObjectName("btnClearSearch");
    m_clear->setText(QString(QChar(0x2715)));
    m_clear->setCursor(Qt::PointingHandCursor);
    m_clear->setFixedSize(18, 18);
    m_clear->hide();
    layout->addWidget(icon);
    layout->addWidget(m_edit, 1);
    layout->addWidget(m_clear);
    connect(m_edit, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_clear->setVisible(!text.isEmpty());
        emit searchChanged(text);
    });
    connect(m_clear, &QToolButton::clicked, this, &SearchBarWidget::cancel);
}

SearchBarWidget::~SearchBarWidget() = default;

void SearchBarWidget::setResultView(SearchResultView* view)
{
    m_view = view;
}

QString SearchBarWidget::text() const
{
    return m_edit->text();
}

void SearchBarWidget::setText(const QString& text)
{
    m_edit->setText(text);
}

void SearchBarWidget::clear()
{
    m_edit->clear();
}

void SearchBarWidget::cancel()
{
    m_edit->clear();
    emit signalCancelSearch();
}

bool SearchBarWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_edit || event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Escape && !m_edit->text().isEmpty()) {
        cancel();
        return true;
    }
    const bool navigation =
        key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Return || key == Qt::Key_Enter;
    return navigation && m_view && !m_edit->text().isEmpty() && m_view->navigate(key);
}
