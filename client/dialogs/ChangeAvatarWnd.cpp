#include "client/dialogs/ChangeAvatarWnd.h"

#include "client/app/QtOrvanClient.h"
#include "client/app/User.h"
#include "client/dialogs/PixmapLabel.h"
#include "client/dialogs/SelectViewWnd.h"
#include "client/framework/PoolWork.h"
#include "client/framework/ShellFunctions.h"
#include "core/base/LogWriter.h"
#include "core/client/UserMngr.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace {

ChangeAvatarWnd* g_changeAvatarWnd = nullptr;

const char kBuiltinPhoto[] = ":/Res/Avatar/118.png";

} // namespace

ChangeAvatarWnd* ChangeAvatarWnd::instance(bool create)
{
    if (!g_changeAvatarWnd && create)
        g_changeAvatarWnd = new ChangeAvatarWnd();
    return g_changeAvatarWnd;
}

ChangeAvatarWnd::ChangeAvatarWnd()
{
    loadDescription(":/wnd/changeavatar.xml");
    setResizable(false);
    setWindowTitle(tr("更换头像"));

    const User* user = User::instance(false);
    if (user) {
        m_path =
            QString::fromStdString(QtOrvanClient::instance()->UsrMngr()->GetUserPhotoPath(user->uid, true));
    }
    // No photo file (yet): the person picture.
    if (m_path.isEmpty() || !QFileInfo(m_path).isFile())
        m_path = kBuiltinPhoto;

    m_view = new SelectViewWnd(this);
    m_view->setFixedSize(443, 300);
    if (auto* left = findChild<QVBoxLayout*>("topLeftLayout"))
        left->insertWidget(1, m_view);
    // Listening before the first fit, so that the window always holds the
    // view's current selection.
    connect(m_view, &SelectViewWnd::shotPixmapUpdate, this, &ChangeAvatarWnd::shotPixmapUpdateFun);
    m_view->setPath(m_path);
    m_view->reset();

    m_preview60 = new PixmapLabel(m_path, this, 3, 3);
    m_preview60->setFixedSize(60, 60);
    m_preview100 = new PixmapLabel(m_path, this, 3, 3);
    m_preview100->setFixedSize(100, 100);
    if (auto* preview = findChild<QVBoxLayout*>("previewLayout")) {
        preview->insertWidget(1, m_preview60, 0, Qt::AlignHCenter);
        preview->insertWidget(3, m_preview100, 0, Qt::AlignHCenter);
    }
}

ChangeAvatarWnd::~ChangeAvatarWnd()
{
    if (g_changeAvatarWnd == this)
        g_changeAvatarWnd = nullptr;
}

void ChangeAvatarWnd::shotPixmapUpdateFun(const QPixmap& picture)
{
    m_result = picture;
    if (!m_preview60)
        return; // the first fit, while the previews are being made
    m_preview60->setPicture(picture);
    m_preview100->setPicture(picture);
    m_preview60->update();
    m_preview100->update();
}

void ChangeAvatarWnd::on_btnLocalAvatar_clicked()
{
    const QString path = selectFile(this, "*.bmp;;*.jpg;;*.jpeg;;*.png;;*.gif");
    if (path.isEmpty())
        return;
    m_path = path;
    m_view->setPath(path);
    m_view->reset();
    m_preview60->setPath(path);
    m_preview100->setPath(path);
    m_preview60->update();
    m_preview100->update();
}

void ChangeAvatarWnd::on_btnRotateLeft_clicked()
{
    m_view->rotateLeft();
}

void ChangeAvatarWnd::on_btnRotateRight_clicked()
{
    m_view->rotateRight();
}

void ChangeAvatarWnd::on_btnOK_clicked()
{
    const User* user = User::instance(false);
    if (!user || !user->loggedIn) {
        msgBox(tr("提示"), tr("您的Orvan处于离线状态，请登录后再使用。"));
        return;
    }
    // Without a picture there is nothing to set.
    if (!m_result.isNull())
        uploadResult();
    emit avatarChanged();
    close();
}

void ChangeAvatarWnd::uploadResult()
{
    // The upload runs off the GUI thread; its result reaches the windows as
    // the core's photo events. It belongs to the sign-in of this click.
    UserMngr* users = QtOrvanClient::instance()->UsrMngr();
    runInPool(nullptr, [picture = m_result.toImage(), users, signIn = users->CurrentSignIn()]() -> GuiAnswer {
        // A folder only the user can enter (0700), unique, so no other local
        // user can read or swap the picture between saving and uploading.
        QTemporaryDir folder(QDir::tempPath() + "/orvan_avatar_XXXXXX");
        if (!folder.isValid()) {
            LogWriter::WriteError("Avatar: no private temporary folder");
            return nullptr;
        }
        const QString path = folder.filePath(
            "orvan_avatar_" + QDateTime::currentDateTime().toString("yyyy_MM_dd_hh_mm_ss") + ".png");
        if (!picture.save(path, "PNG")) {
            LogWriter::WriteError("Avatar: the picture could not be written");
            return nullptr;
        }
        // The upload has reported when this returns; the folder goes with it.
        users->SetMyPhoto(path.toStdString(), signIn);
        return nullptr;
    });
}

void ChangeAvatarWnd::on_btnCancel_clicked()
{
    close();
}
