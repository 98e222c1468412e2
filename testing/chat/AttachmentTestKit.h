#pragma once

#include "client/app/CoreMetaTypes.h"

#include <QPoint>

class QWidget;

namespace ovtest {
class ChatAccount;
class SignedInClient;
} // namespace ovtest

namespace atttest {

// Once per suite: the skin, the emoticons and the account signed in with its
// session set up; signedOut ends it.
bool signedIn(ovtest::SignedInClient& session, ovtest::ChatAccount& account, const std::string& number,
              uint32_t uid, const std::string& name);
void signedOut(ovtest::SignedInClient& session);
// The message boxes asked so far; the last one's text.
int askedCount();
QString lastAsked();

// A progress report as the core's file events bring it.
void report(int fileId, const std::string& transId, int state, double percent);
// Delivers the queued reports and signals to the widget.
void deliver(QWidget* widget);
// A mouse event sent straight to the widget.
void mouse(QWidget* widget, int type, const QPoint& pos, Qt::MouseButton button, Qt::MouseButtons buttons);
// A file of that many bytes; sizes beyond the content are sparse.
std::string sparseFile(const std::string& path, qint64 size);

} // namespace atttest
