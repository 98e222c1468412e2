#include "client/litework/lists/LwTab.h"

#include "client/framework/StatusPixmaps.h"
#include "client/litework/lists/LwDaliyAthModel.h"
#include "client/litework/lists/LwDaliyAthView.h"
#include "client/litework/lists/LwDaliyModel.h"
#include "client/litework/lists/LwDaliyView.h"
#include "client/litework/lists/LwKnowView.h"
#include "client/litework/lists/LwTaskModel.h"
#include "client/litework/lists/LwTaskView.h"
#include "client/litework/lists/LwtKnowledgeModel.h"

#include <QBoxLayout>
#include <QListView>
#include <QPushButton>
#include <QStackedWidget>

#include <memory>

namespace {

const int kTabUnreadPixmap = 69;
const int kTabReadPixmap = 70;

template <class View> View* addListView(View* view, const char* name)
{
    view->setObjectName(QLatin1String(name));
    view->setFrameShape(QFrame::NoFrame);
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    return view;
}

} // namespace

LwTab::LwTab(QObject* parent) : QObject(parent) {}

// The lists belong to the signed-in account: the next login's page starts
// from empty models.
LwTab::~LwTab()
{
    if (!mainWidget)
        return;
    std::unique_ptr<LwTaskModel>(LwTaskModel::instance(false));
    std::unique_ptr<LwtKnowledgeModel>(LwtKnowledgeModel::instance(false));
    std::unique_ptr<LwDaliyModel>(LwDaliyModel::instance(false));
    std::unique_ptr<LwDaliyAthModel>(LwDaliyAthModel::instance(false));
}

void LwTab::setupUi(QWidget* form)
{
    if (!form || mainWidget)
        return;
    mainWidget = form;
    btnCreate = form->findChild<QPushButton*>(QStringLiteral("btnCreateLw"));
    btnKnow = form->findChild<QPushButton*>(QStringLiteral("lwbtnknowlege"));
    btnTask = form->findChild<QPushButton*>(QStringLiteral("lwbtntask"));
    btnDay = form->findChild<QPushButton*>(QStringLiteral("lwbtnday"));
    stacked = form->findChild<QStackedWidget*>(QStringLiteral("lwtabStacked"));
    if (!stacked || !btnKnow || !btnTask || !btnDay)
        return;

    knowView = addListView(new LwKnowView(this), "lwknowview");
    knowView->setParent(form);
    stacked->addWidget(knowView);

    taskView = addListView(LwTaskView::instance(true), "lwtaskview");
    taskView->setParent(form);
    taskView->setTab(this);
    stacked->addWidget(taskView);

    auto* dayPage = new QWidget;
    auto* layout = new QVBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    dayAthView = addListView(new LwDaliyAthView(this), "lwdayathview");
    layout->addWidget(dayAthView);
    auto* back = new QPushButton;
    back->setObjectName(QStringLiteral("retauthviewbtn"));
    back->setText(tr("返回"));
    back->setIcon(QIcon(QStringLiteral(":/Res/LiteWork/arrowleft.png")));
    back->setIconSize(QSize(20, 20));
    layout->addWidget(back);
    dayView = addListView(new LwDaliyView(this), "lwdayview");
    layout->addWidget(dayView);
    dayPage->setLayout(layout);
    stacked->addWidget(dayPage);

    showUserLogs(false, true, false, QString());
    stacked->setCurrentIndex(0);
    btnKnow->setChecked(true);

    // The views' handlers run first, so they still see the previous lastKind.
    connect(btnDay, &QPushButton::clicked, dayView, &LwDaliyView::slotDaliyTabBtnClicked);
    connect(btnDay, &QPushButton::clicked, dayAthView, &LwDaliyAthView::slotDaliyTabBtnClicked);
    connect(btnKnow, &QPushButton::clicked, knowView, &LwKnowView::slotKnowTabBtnClicked);
    connect(btnTask, &QPushButton::clicked, taskView, &LwTaskView::slotTaskTabBtnClicked);
    connect(back, &QPushButton::clicked, this, &LwTab::slotRetAuthBtnClicked);
    connect(btnDay, &QPushButton::clicked, this, &LwTab::on_tabday_clicked);
    connect(btnKnow, &QPushButton::clicked, this, &LwTab::on_tabknow_clicked);
    connect(btnTask, &QPushButton::clicked, this, &LwTab::on_tabtask_clicked);
}

int LwTab::currentIndex() const
{
    return stacked ? stacked->currentIndex() : 0;
}

void LwTab::showKnowPage()
{
    showPage(0, btnKnow);
    if (btnCreate)
        btnCreate->setToolTip(tr("分享知识"));
}

void LwTab::showTaskPage()
{
    showPage(1, btnTask);
    if (btnCreate)
        btnCreate->setToolTip(tr("创建任务"));
}

void LwTab::showDailyPage()
{
    showPage(2, btnDay);
}

void LwTab::showPage(int index, QPushButton* checked)
{
    if (!stacked)
        return;
    stacked->setCurrentIndex(index);
    for (QPushButton* button : {btnKnow, btnTask, btnDay}) {
        if (button)
            button->setChecked(button == checked);
    }
    const bool daily = index == 2;
    if (btnCreate)
        btnCreate->setVisible(!daily);
    setTemplateButtonsVisible(daily);
}

void LwTab::setTemplateButtonsVisible(bool visible)
{
    for (const std::string& name : templateButtonNames) {
        if (QPushButton* button = templateButton(mainWidget, QString::fromStdString(name)))
            button->setVisible(visible);
    }
}

QPushButton* LwTab::templateButton(QWidget* root, const QString& name)
{
    for (QPushButton* button : root->findChildren<QPushButton*>(name)) {
        if (button->property(kTemplateButton).toBool())
            return button;
    }
    return nullptr;
}

void LwTab::setKnowCount(int count)
{
    setCount(btnKnow, knowAllRead, tr("知识"), count);
}

void LwTab::setTaskCount(int count)
{
    setCount(btnTask, taskAllRead, tr("任务"), count);
}

void LwTab::setDailyCount(int count)
{
    setCount(btnDay, dailyAllRead, tr("日志"), count);
}

void LwTab::setCount(QPushButton* button, bool& allRead, const QString& caption, int count)
{
    allRead = count <= 0;
    QString text = caption;
    if (count >= 100)
        text = caption + QStringLiteral("(99+)");
    else if (count > 0)
        text = caption + QStringLiteral("(%1)").arg(count);
    if (button)
        button->setText(text);
    updateTabIcon();
}

void LwTab::updateTabIcon()
{
    auto* tab = mainWidget ? mainWidget->findChild<QPushButton*>(QStringLiteral("tabbtnLitework")) : nullptr;
    if (!tab)
        return;
    const bool allRead = knowAllRead && taskAllRead && dailyAllRead;
    tab->setIcon(QIcon(getStatusPixmap(allRead ? kTabReadPixmap : kTabUnreadPixmap)));
    tab->setIconSize(QSize(40, 30));
}

void LwTab::showUserLogs(bool showLogList, bool showAuthorList, bool showBackButton, const QString& name)
{
    if (!stacked)
        return;
    if (auto* logs = stacked->findChild<QListView*>(QStringLiteral("lwdayview")))
        logs->setVisible(showLogList);
    if (auto* authors = stacked->findChild<QListView*>(QStringLiteral("lwdayathview")))
        authors->setVisible(showAuthorList);
    if (auto* back = stacked->findChild<QPushButton*>(QStringLiteral("retauthviewbtn"))) {
        back->setVisible(showBackButton);
        back->setText(name + tr("的日志"));
    }
}

void LwTab::on_tabknow_clicked()
{
    lastKind = 0;
}

void LwTab::on_tabtask_clicked()
{
    lastKind = 1;
}

void LwTab::on_tabday_clicked()
{
    lastKind = 2;
}

void LwTab::slotRetAuthBtnClicked()
{
    showUserLogs(false, true, false, QString());
}
