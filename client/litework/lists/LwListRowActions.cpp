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

LwMenuTarget menuTargetOf(const QModelIndex& index)
{
    LwMenuTarget target;
    if (!index.isValid())
        return target;
    target.workId = index.data(LwWorkListModel::WorkIdRole).toLongLong();
    target.localId = index.data(LwWorkListModel::LocalIdRole).toString().toStdString();
    return target;
}

int rowOfTarget(const LwWorkListModel* model, const LwMenuTarget& target)
{
    if (!model)
        return -1;
    if (target.workId != 0)
        return model->rowOfWork(target.workId);
    return target.localId.empty() ? -1 : model->rowOfLocalId(target.localId);
}

void execPinDeleteMenu(QListView* view, Menu* menu, const QPoint& pos, int topRole, LwMenuTarget& target)
{
    const QModelIndex index = view->indexAt(pos);
    if (!index.isValid())
        return;
    const QList<QAction*> actions = menu->actions();
    const User* user = User::instance(false);
    actions[1]->setEnabled(user && index.data(LwWorkListModel::CreatorIdRole).toUInt() == user->uid);
    actions[0]->setEnabled(true);
    actions[0]->setText(index.data(topRole).toInt() < 0 ? QObject::tr("置顶") : QObject::tr("取消置顶"));
    target = menuTargetOf(index);
    menu->exec(view->mapToGlobal(pos));
    target = LwMenuTarget();
}

void pinWork(LwWorkListModel* model, const LwMenuTarget& target, int topRole)
{
    LwBusiness* lw = QtOrvanClient::instance()->LwMgr();
    const int row = rowOfTarget(model, target);
    if (!lw || row < 0 || target.workId == 0)
        return;
    const bool pin = model->index(row).data(topRole).toInt() < 0;
    model->setTop(target.workId, lw->SetTop(target.workId, pin));
    model->refresh();
}

void deleteWork(QListView* view, LwWorkListModel* model, const LwMenuTarget& target)
{
    if (rowOfTarget(model, target) < 0)
        return;
    if (showMsgBox(view, QObject::tr("提示"),
                   QObject::tr("删除此微工作将清除所有成员列表记录，您确定要删除吗？"), true) != 1)
        return;
    // The list may have changed while the question was asked.
    if (rowOfTarget(model, target) < 0)
        return;
    LwBusiness* lw = QtOrvanClient::instance()->LwMgr();
    if (target.workId != 0) {
        model->removeWork(target.workId);
        if (lw)
            lw->DeleteLiteWork(target.workId);
    }
    if (!target.localId.empty()) {
        model->removeLocalWork(target.localId);
        if (lw)
            lw->DeleteSwapLiteWork(target.localId);
    }
}
