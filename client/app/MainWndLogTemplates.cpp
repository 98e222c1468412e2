// The main window's work-page parts: the daily-log template buttons of the
// tool bar and the create button.
#include "client/app/MainWnd.h"

#include "client/app/QtOrvanClient.h"
#include "client/framework/MyEventFliter.h"
#include "client/framework/PlainText.h"
#include "client/litework/editors/LwDaliyEditWnd.h"
#include "client/litework/editors/LwKnowEditWnd.h"
#include "client/litework/editors/LwTaskEditWnd.h"
#include "client/litework/lists/LwTab.h"
#include "core/client/LwBusiness.h"

#include <QBoxLayout>
#include <QPushButton>
#include <QRegularExpression>

namespace {

// Template names and icons come from the work server: a name only ever
// finds the tool bar's own template buttons, and an icon is used only as a
// plain file name.
const char kTemplateName[] = "logTemplateName";

// The icon text ends up inside a style sheet, so it must match the pattern before it is used.
// "log.png" gives an image rule, while "a/b.png" contains a slash and leaves just the common
// border and hover rules.
QString templateStyle(const std::string& icon)
{
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z0-9_.-]+$"));
    QString style;
    const QString file = QString::fromStdString(icon);
    if (plainName.match(file).hasMatch())
        style = QStringLiteral("QPushButton{image: url(:/Res/LiteWork/%1);}").arg(file);
    return style + QStringLiteral("QPushButton:hover{border-image: url(:/images/Button/allbtn_hover.png);}"
                                  "QPushButton{border-width: 3; border-image: url();}");
}

} // namespace

// Can run again whenever templates arrive: the name list is rebuilt from the start, while buttons
// already present are kept.
void MainWnd::buildLogTplButtons()
{
    auto* funcLayout = m_mainForm->findChild<QHBoxLayout*>(QStringLiteral("funcLayout"));
    LwBusiness* lw = QtOrvanClient::instance()->LwMgr();
    // Leaves before the list is cleared, so the earlier names survive when there is nothing to
    // build from.
    if (!funcLayout || !lw)
        return;
    m_logTplNames.clear();
    for (const LWCORE::DAY_TPL_ITEM& tpl : lw->GetLogTpl()) {
        const QString name = QString::fromStdString(tpl.name);
        // Recorded before the check for an existing button, so that setLogTplButtonsVisible() also
        // reaches the buttons that are reused.
        m_logTplNames.push_back(tpl.name);
        if (LwTab::templateButton(m_mainForm, name))
            continue;
        auto* button = new QPushButton(nullptr);
        button->setFixedSize(26, 26);
        button->setObjectName(name);
        // This mark sets template buttons apart from the form's other widgets, whose object names
        // a template name could equal.
        button->setProperty(LwTab::kTemplateButton, true);
        // slotbtndaycreate() reads this property to learn which template was clicked.
        button->setProperty(kTemplateName, name);
        setPlainToolTip(button, name);
        button->setStyleSheet(templateStyle(tpl.icon));
        button->setCursor(Qt::PointingHandCursor);
        funcLayout->addWidget(button);
        new MyEventFliter(button);
        connect(button, &QPushButton::clicked, this, &MainWnd::slotbtndaycreate);
    }
}

// Names without a button are skipped.
void MainWnd::setLogTplButtonsVisible(bool visible)
{
    for (const std::string& name : m_logTplNames) {
        if (QPushButton* button = LwTab::templateButton(m_mainForm, QString::fromStdString(name)))
            button->setVisible(visible);
    }
}

void MainWnd::slotEvent_LwPullLogTplResult()
{
    buildLogTplButtons();
    // The work tab holds its own copy of the names, so it is refreshed after every rebuild.
    m_lwTab->templateButtonNames = m_logTplNames;
    // Templates arriving while another tab is shown stay hidden there too.
    if (m_curTab != WorkTab || m_lwTab->currentIndex() != 2)
        setLogTplButtonsVisible(false);
}

// One slot serves all template buttons and tells them apart by the sender. The template is looked
// up afresh by name, so the editor gets its current contents; a click on a template that is no
// longer listed does nothing.
void MainWnd::slotbtndaycreate(bool)
{
    auto* button = qobject_cast<QPushButton*>(sender());
    LwBusiness* lw = QtOrvanClient::instance()->LwMgr();
    if (!button || !lw)
        return;
    const std::string name = button->property(kTemplateName).toString().toStdString();
    for (const LWCORE::DAY_TPL_ITEM& tpl : lw->GetLogTpl()) {
        if (tpl.name == name) {
            LwDaliyEditWnd* editor = LwDaliyEditWnd::instance(true);
            editor->show();
            editor->openNew(tpl);
            return;
        }
    }
}

void MainWnd::on_btnCreateLw_clicked()
{
    // checkOnline() itself shows the offline box, so returning is enough here.
    if (!checkOnline())
        return;
    // Pages other than 0 and 1 create nothing here; page 2 is where the template buttons are
    // shown.
    switch (m_lwTab->currentIndex()) {
    case 0:
        LwKnowEditWnd::instance(true)->show();
        break;
    case 1:
        LwTaskEditWnd::instance(true)->show();
        break;
    default:
        break;
    }
}
