/*
 * Gives attachment tests their session, their input and a look at the message boxes asked.
 * Progress reports leave through the client's own signal, so connected widgets get them as they
 * would in the application. Call deliver() after report() when a receiver is connected through a
 * queue.
 */
#include "testing/chat/AttachmentTestKit.h"

#include "client/app/QtOrvanClient.h"
#include "client/app/User.h"
#include "client/framework/MsgBoxAnswerer.h"
#include "client/framework/Skin.h"
#include "testing/chat/ChatAccount.h"
#include "testing/chat/EmoticonSubset.h"
#include "testing/gui/SignedInClient.h"

#include <QApplication>
#include <QFile>
#include <QMouseEvent>
#include <QWidget>

#include <memory>

#include <gtest/gtest.h>

namespace atttest {

bool signedIn(ovtest::SignedInClient& session, ovtest::ChatAccount& account, const std::string& number,
              uint32_t uid, const std::string& name)
{
    // Skin and emoticons come before the sign-in, because ChatAccount::signIn also initialises the
    // User session that relies on them.
    Skin::instance(true)->init();
    ovtest::initEmoticonSubset();
    return account.signIn(session, number, uid, name);
}

void signedOut(ovtest::SignedInClient& session)
{
    // The pointer takes over the User but frees it only on return, after the session has signed
    // out.
    std::unique_ptr<User> gone(User::instance(false));
    session.signOut();
}

int askedCount()
{
    return MsgBoxAnswerer::instance().asked().size();
}

QString lastAsked()
{
    // Needs askedCount() above 0, as last() must not be called on an empty list.
    return MsgBoxAnswerer::instance().asked().last().text;
}

void report(int fileId, const std::string& transId, int state, double percent)
{
    Orvan::FileInfo file;
    file.id = fileId;
    file.trans_id = transId;
    file.finished = state;
    Orvan::FileInfoExt ext;
    ext.state = state;
    ext.percent = percent;
    emit QtOrvanClient::instance()->fileStatusReport(file, ext);
}

void deliver(QWidget* widget)
{
    // Events for the User go first, so anything its handlers post to the widget is still delivered
    // below. Events posted to objects outside the widget's tree stay queued.
    QCoreApplication::sendPostedEvents(User::instance(true));
    QCoreApplication::sendPostedEvents(widget);
    for (QObject* child : widget->findChildren<QObject*>())
        QCoreApplication::sendPostedEvents(child);
}

void mouse(QWidget* widget, int type, const QPoint& pos, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(static_cast<QEvent::Type>(type), pos, widget->mapToGlobal(pos), button, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

std::string sparseFile(const std::string& path, qint64 size)
{
    QFile file(QString::fromStdString(path));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    // A failed expectation marks the test as failed but does not stop it; the path is returned all
    // the same.
    EXPECT_TRUE(file.resize(size));
    return path;
}

} // namespace atttest
