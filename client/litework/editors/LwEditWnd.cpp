/*
 * Gives the work editors their common window behaviour. loadEditor has to run first, since it
 * builds the widgets from the description and then looks them up by object name. Files chosen in
 * attachment go to a strip that is made once and afterwards only hidden or shown. Before sending,
 * an editor asks checkOnline and checkAttachments, then collects the finished uploads with
 * attachedFiles.
 */
#include "client/litework/editors/LwEditWnd.h"

#include "client/app/QtOrvanClient.h"
#include "client/app/User.h"
#include "client/chat/AddAttachmentWnd.h"
#include "client/framework/ShellFunctions.h"
#include "client/litework/pickers/LwSelectTaskMemberWnd.h"
#include "core/filetransfer/FileMngr.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

const int kMaxAttachments = 9;
const int kMaxChosenFiles = 10;
const int kStripPosition = 4;

} // namespace

LwEditWnd::LwEditWnd(QWidget* parent) : BaseWnd(parent)
{
    QtOrvanClient::instance();
}

LwEditWnd::~LwEditWnd() = default;

void LwEditWnd::loadEditor(const QString& description)
{
    loadDescription(description, false);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // The offsets from the centre are fixed and do not follow the minimum size set next. On a
        // free area of 1920 x 1040 at 0,0 the window moves to 560,180 and gets a minimum of 822 x
        // 780.
        move(area.left() + area.width() / 2 - 400, area.top() + area.height() / 2 - 340);
        setMinimumSize(area.width() * 3 / 7, area.height() * 3 / 4);
    }
    userListEdit = findChild<QLineEdit*>(QStringLiteral("userList"));
    if (userListEdit)
        userListEdit->setStyleSheet(QStringLiteral("background-color:rgba(255,255,255,255)"));
    if (auto* edit = findChild<QPushButton*>(QStringLiteral("EditRole")))
        edit->setStyleSheet(QStringLiteral("color:white"));
}

QVBoxLayout* LwEditWnd::formLayout() const
{
    return findChild<QVBoxLayout*>(QStringLiteral("verticalLayout"));
}

bool LwEditWnd::isLoggedIn()
{
    const User* user = User::instance(false);
    return user && user->loggedIn;
}

void LwEditWnd::showAttachmentWnd()
{
    // A strip hidden by removeAttachmentWnd is kept and shown again here, so the insertion and the
    // connection happen once per window.
    if (!attachmentWnd) {
        attachmentWnd = new AddAttachmentWnd(this, kMaxAttachments);
        attachmentWnd->setObjectName(QStringLiteral("attachmentWnd"));
        QVBoxLayout* layout = formLayout();
        // The position is capped at the number of items in the layout: a form with three rows gets
        // the strip at index 3, its end. The description must supply "verticalLayout", as the
        // pointer is used unchecked.
        layout->insertWidget(qMin(kStripPosition, layout->count()), attachmentWnd);
        connect(attachmentWnd, &AddAttachmentWnd::signalNoAttachment, this, &LwEditWnd::removeAttachmentWnd);
    }
    attachmentWnd->show();
}

void LwEditWnd::removeAttachmentWnd()
{
    if (attachmentWnd)
        attachmentWnd->hide();
}

void LwEditWnd::attachment()
{
    const QStringList files = selectFiles(this);
    // Both early returns come before the strip is made, so a refused or cancelled choice leaves
    // the form as it was.
    if (files.size() > kMaxChosenFiles) {
        msgBox(tr("提示"), tr("最多可添加10个附件"));
        return;
    }
    if (files.isEmpty())
        return;
    showAttachmentWnd();
    attachmentWnd->addFiles(files, "litework");
}

bool LwEditWnd::checkOnline()
{
    if (isLoggedIn())
        return true;
    msgBox(tr("提示"), tr("您已经处于离线状态，无法发送消息，请上线后重新尝试。"));
    return false;
}

bool LwEditWnd::checkAttachments()
{
    if (!attachmentWnd || attachmentWnd->count() == 0)
        return true;
    if (attachmentWnd->hasFailed()) {
        msgBox(tr("提示"), tr("请删除或重新上传添加失败的附件。"));
        return false;
    }
    // An upload counts as finished once its id is listed: three attachments with two ids are still
    // uploading, and sending has to wait.
    if (attachmentWnd->count() != static_cast<int>(attachmentWnd->uploadedFileIds().size())) {
        msgBox(tr("提示"), tr("正在上传附件，请稍后再试!"));
        return false;
    }
    return true;
}

std::vector<Orvan::FileInfo> LwEditWnd::attachedFiles() const
{
    std::vector<Orvan::FileInfo> files;
    if (!attachmentWnd)
        return files;
    FileMngr* transfers = QtOrvanClient::instance()->FTMngr();
    for (int id : attachmentWnd->uploadedFileIds())
        files.push_back(transfers->getFileInfo(id));
    return files;
}

bool LwEditWnd::pickMembers(std::map<uint32_t, std::string>& members)
{
    LwSelectTaskMemberWnd picker(this, QString(), std::string());
    for (const auto& member : members)
        picker.addInvitee(member.first, QString::fromStdString(member.second));
    // Cancelling leaves both the caller's map and the people line untouched.
    if (picker.exec() != QDialog::Accepted)
        return false;
    members = picker.selectedMembers();
    showMemberNames(members);
    return true;
}

void LwEditWnd::showMemberNames(const std::map<uint32_t, std::string>& members)
{
    QString names;
    // The map is walked by ascending user id, not in the order of picking: {7: B, 3: A} shows as
    // "A;B;".
    for (const auto& member : members)
        names += QString::fromStdString(member.second) + ";";
    if (userListEdit)
        userListEdit->setText(names);
}

void LwEditWnd::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape)
        close();
}

void LwEditWnd::resizeEvent(QResizeEvent* event)
{
    if (attachmentWnd)
        attachmentWnd->updateHeight();
    updateGeometry();
    BaseWnd::resizeEvent(event);
}
