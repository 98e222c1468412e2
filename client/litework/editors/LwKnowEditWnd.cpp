/*
 * Runs the single editor for knowledge articles, from choosing the audience to posting. The picker
 * fills either pickedUids or scopeMap, and fillWork later turns whichever is filled into the
 * record's recipients, organisation or group. Sending runs the shared checks, builds the record
 * from the widgets, posts it to the knowledge list's model and closes the window.
 */
#include "client/litework/editors/LwKnowEditWnd.h"

#include "client/app/QtOrvanClient.h"
#include "client/framework/SignedInUid.h"
#include "client/litework/editors/LwWorkPost.h"
#include "client/litework/lists/LwtKnowledgeModel.h"
#include "client/litework/pickers/LwSelectRoleWnd.h"
#include "core/client/UserMngr.h"
#include "core/litework/LwRecords.h"

#include <QLineEdit>

#include <algorithm>

namespace {

// Set only by instance and cleared by the destructor, so it does not dangle after the window has
// deleted itself.
LwKnowEditWnd* g_knowEditor = nullptr;

// Between the tool bar and the send row; the attachments then come below it.
const int kKnowBodyPosition = 3;

std::string nameOf(uint32_t uid)
{
    return QtOrvanClient::instance()->UsrMngr()->GetUserNameFromDB(uid);
}

} // namespace

LwKnowEditWnd* LwKnowEditWnd::instance(bool create)
{
    if (!g_knowEditor && create)
        g_knowEditor = new LwKnowEditWnd(nullptr);
    return g_knowEditor;
}

LwKnowEditWnd::LwKnowEditWnd(QWidget* parent) : LwRichEditWnd(parent)
{
    buildEditor(QStringLiteral(":/wnd/LiteWork/LwKnowEditWnd.xml"), kKnowBodyPosition);
}

LwKnowEditWnd::~LwKnowEditWnd()
{
    // The constructor is public, so an editor made without instance may exist as well; its end
    // must not clear the pointer to the registered one.
    if (g_knowEditor == this)
        g_knowEditor = nullptr;
}

void LwKnowEditWnd::on_btnEditRole_clicked()
{
    if (!isLoggedIn()) {
        msgBox(tr("提示"), tr("您的Orvan处于离线状态，请登录再使用"));
        return;
    }
    LwSelectRoleWnd picker(this, std::string());
    picker.setupUi();
    // The earlier choice is put back into the picker, on the tab it belongs to.
    if (!scopeMap.empty()) {
        picker.showRecentTab();
        for (const auto& entry : scopeMap)
            picker.preselectScope(entry.first);
    }
    if (!pickedUids.empty()) {
        picker.showGroupTab();
        for (uint32_t uid : pickedUids)
            picker.addInvitee(uid, QString::fromStdString(nameOf(uid)));
    }
    if (picker.exec() != QDialog::Accepted)
        return;
    // After OK the old choice is dropped whatever was picked, so confirming without a usable scope
    // leaves the article with no audience. scopeKind may keep its old value, which is harmless to
    // fillWork because it reads it only with a filled scopeMap.
    userListEdit->clear();
    pickedUids.clear();
    scopeMap.clear();
    if (picker.selectMode == 1) {
        for (uint uid : picker.selectedUids())
            pickedUids.push_back(uid);
        // The signed-in user is moved to the front, or added there when not picked: with user 9,
        // the picks 5, 9, 7 become 9, 5, 7.
        const uint32_t me = signedInUid();
        const auto own = std::find(pickedUids.begin(), pickedUids.end(), me);
        if (own != pickedUids.end())
            pickedUids.erase(own);
        pickedUids.insert(pickedUids.begin(), me);
        showPickedNames();
    } else if (picker.selectMode == 0 && (picker.scopeType == 1 || picker.scopeType == 2) && picker.scopeId != 0) {
        scopeKind = picker.scopeType;
        scopeMap[picker.scopeId] = picker.scopeText();
        showMemberNames(scopeMap);
    }
}

void LwKnowEditWnd::showPickedNames()
{
    QString names;
    for (uint32_t uid : pickedUids)
        names += QString::fromStdString(nameOf(uid)) + ";";
    userListEdit->setText(names);
}

void LwKnowEditWnd::fillWork(LWCORE::LW_ARTICLE_DATA& work)
{
    // This comes first because it sets creatorid, which the loop below compares with. For creator
    // 9 the picks 9, 5, 7 give the send scope 5, 7.
    fillBody(work, 0);
    if (scopeMap.empty()) {
        for (uint32_t uid : pickedUids) {
            if (uid != work.creatorid)
                work.sendscope.push_back(uid);
        }
    } else if (scopeKind == 1) {
        work.orgid = scopeMap.begin()->first;
    } else if (scopeKind == 2) {
        work.groupid = scopeMap.begin()->first;
    }
}

void LwKnowEditWnd::on_btnSend_clicked()
{
    if (!checkBeforeSend())
        return;
    LWCORE::LW_ARTICLE_DATA work;
    fillWork(work);
    postNewWork(work, LwtKnowledgeModel::instance(true));
    close();
}
