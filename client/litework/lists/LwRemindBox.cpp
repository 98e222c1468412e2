#include "client/litework/lists/LwRemindBox.h"

#include "client/framework/PlainText.h"
#include "client/framework/WidgetHelpers.h"
#include "client/litework/lists/LwTaskView.h"

#include <QEvent>
#include <QLabel>

LwRemindBox::LwRemindBox(QWidget* parent, const QString& message, const QString& taskName,
                         const QString& dueDate)
    : BaseWnd(parent)
{
    loadDescription(QStringLiteral(":/wnd/LiteWork/remindbox.xml"), true);
    setResizable(false);
    const QString title = tr("任务到期提醒");
    setWindowTitle(title);
    if (auto* label = findChild<QLabel*>(QStringLiteral("rmdlabelTitle")))
        label->setText(title);
    if (auto* icon = findChild<QLabel*>(QStringLiteral("rmdicon")))
        icon->setPixmap(QPixmap(QStringLiteral(":/Res/LiteWork/taskdue.png")));
    m_text = findChild<QLabel*>(QStringLiteral("rmdtext"));
    if (m_text) {
        m_text->setText(message);
        m_text->setFont(makeFont(QStringLiteral("微软雅黑"), 12));
        QPalette palette = m_text->palette();
        palette.setColor(QPalette::WindowText, QColor(QStringLiteral("#228EDF")));
        m_text->setPalette(palette);
        m_text->setOpenExternalLinks(true);
        m_text->setCursor(Qt::PointingHandCursor);
        m_text->installEventFilter(this);
    }
    if (auto* name = findChild<QLabel*>(QStringLiteral("tsknmlabel"))) {
        setPlainText(name, tr("任务名称：") + taskName);
        name->setFont(makeFont(QStringLiteral("微软雅黑"), 10));
    }
    if (auto* end = findChild<QLabel*>(QStringLiteral("tskendtimelabel"))) {
        end->setText(tr("结束时间：") + dueDate);
        end->setFont(makeFont(QStringLiteral("微软雅黑"), 10));
    }
}

LwRemindBox::~LwRemindBox() = default;

bool LwRemindBox::eventFilter(QObject* object, QEvent* event)
{
    if (object == m_text) {
        if (event->type() == QEvent::MouseButtonPress)
            LwTaskView::instance(true)->openWork(m_workId);
        else if (event->type() == QEvent::FocusIn)
            setCursor(Qt::OpenHandCursor);
    }
    return BaseWnd::eventFilter(object, event);
}

void LwRemindBox::on_rmdbtnOK_clicked()
{
    done(1);
}
