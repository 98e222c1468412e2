/*
 * Small helpers for message actions: access to messaging and sign-in state that tolerates a
 * missing client or user, a message box, a forwarding check that reports its own refusal through
 * tellOn, and a lookup of the picture that opens a paragraph.
 */
#include "client/chat/ChatActionsSupport_p.h"

#include "client/app/QtOrvanClient.h"
#include "client/app/User.h"
#include "client/chat/TxBlockData.h"
#include "client/chat/TxBlockFileData.h"
#include "client/framework/MsgBox.h"
#include "client/framework/SignedInUid.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QWidget>

namespace chatactions {

IMBusinessMngr* im()
{
    QtOrvanClient* client = QtOrvanClient::instance();
    return client ? client->IMMngr() : nullptr;
}

bool loggedIn()
{
    const User* user = User::instance(false);
    return user && user->loggedIn;
}

void tellOn(QObject* view, const QString& text)
{
    // A view that is null or no widget gives a box without a parent window.
    auto* widget = qobject_cast<QWidget*>(view);
    showMsgBox(widget ? widget->window() : nullptr, QObject::tr("提示"), text, false);
}

bool mayForward(const TxBlockFileData& file, const QString& folderRefusal, const QString& sizeRefusal)
{
    // Folders are refused first, whatever their size.
    if (file.isFolder) {
        tellOn(file.view, folderRefusal);
        return false;
    }
    // Exactly 1073741824 bytes still pass; one byte more is refused.
    if (file.size > kMaxForwardSize) {
        tellOn(file.view, sizeRefusal);
        return false;
    }
    return true;
}

QString pictureOf(const QTextBlock& block)
{
    if (!block.isValid())
        return QString();
    // At the start of a paragraph the format is that of its first character.
    const QTextCharFormat format = QTextCursor(block).charFormat();
    return format.isImageFormat() ? format.toImageFormat().name() : QString();
}

} // namespace chatactions
