#include "client/litework/lists/LwListRowActions.h"

#include "client/app/QtOrvanClient.h"
#include "client/app/User.h"
#include "client/framework/Menu.h"
#include "client/framework/MsgBox.h"
#include "client/litework/lists/LwWorkListModel.h"
#include "core/client/LwBusiness.h"

#include <QListView>

Menu* buildPinDeleteMenu(QListView* view, const QString& name)
{
    auto* menu = new Menu(view);
    menu->setObjectName(name);
    menu->addAction(QObject::tr("置顶"));
    menu->addAction(QObject::tr("删除"));
    return menu;
}

void execPinDeleteMenu(QListView* view, Menu* menu, const QPoint& pos, int topRole)
{
    const QModelIndex index = view->indexAt(pos);
    if (!index.isValid())
        return;
    const QList<QAction*> actions = menu->actions();
    const User* user = User::instance(false);
    actions[1]->setEnabled(user && index.data(LwWorkListModel::CreatorIdRole).toUInt() == user->uid);
    actions[0]->setEnabled(true);
    actions[0]->setText(index.data(topRole).toInt() < 0 ? QObject::tr("置顶") : QObject::tr("取消置顶"));
    menu->exec(view->mapToGlobal(pos));
}

void pinCurrentWork(QListView* view, LwWorkListModel* model, int topRole)
{
    LwBusiness* lw = QtOrvanClient::instance()->LwMgr();
    const QModelIndex index = view->currentIndex();
    if (!lw || !index.isValid())
        return;
    const qint64 id = index.data(LwWorkListModel::WorkIdRole).toLongLong();
    const bool pin = index.data(topRole).toInt() < 0;
    model->setTop(id, lw->SetTop(id, pin));
    model->refresh();
}

void deleteCurrentWork(QListView* view, LwWorkListModel* model)
{
    // The row's ids before the question: the list may change while it is asked.
    const QModelIndex index = view->currentIndex();
    const qint64 id = index.data(LwWorkListModel::WorkIdRole).toLongLong();
    const std::string localId = index.data(LwWorkListModel::LocalIdRole).toString().toStdString();
    if (showMsgBox(view, QObject::tr("提示"),
                   QObject::tr("删除此微工作将清除所有成员列表记录，您确定要删除吗？"), true) != 1)
        return;
    LwBusiness* lw = QtOrvanClient::instance()->LwMgr();
    if (id != 0) {
        model->removeWork(id);
        if (lw)
            lw->DeleteLiteWork(id);
    }
    if (!localId.empty()) {
        model->removeLocalWork(localId);
        if (lw)
            lw->DeleteSwapLiteWork(localId);
    }
}
