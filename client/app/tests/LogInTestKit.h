#pragma once

// Shared by the login window's tests: the login catalogue, typing as a user
// does, and the management server's mobile check.
#include "client/app/LogInSheet.h"
#include "client/app/LogInWindow.h"
#include "testing/cms/FakeCmsServer.h"
#include "testing/gui/SignedInClient.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTranslator>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>

namespace ovtest {

// The texts as the program shows them, from its login catalogue (the test
// main installs none).
inline void installLogInCatalogue()
{
    static QTranslator translator;
    if (translator.isEmpty()) {
        const char* binary = std::getenv("ORVAN_TEST_BINARY_DIR");
        ASSERT_TRUE(translator.load(QString(binary ? binary : ".") + "/bin/translation/LogIn_zh_CN.qm"));
        QCoreApplication::installTranslator(&translator);
    }
}

// Key presses that carry their text, Chinese included, so the field's
// validator judges each character.
inline void typeText(QWidget* field, const QString& text)
{
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QCoreApplication::sendEvent(field, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QCoreApplication::sendEvent(field, &release);
    }
}

inline void scriptMobile(SignedInClient& session, bool exists)
{
    session.cms().script(11000, 101, FakeCmsServer::Json(exists ? R"({"exists":1})" : R"({"exists":0})"));
}

// Types the account and the password into the login sheet, over what the
// window filled in from the last login, and clicks its login button.
inline void logInThrough(LogInWindow* window, const QString& account)
{
    QLineEdit* accountEdit = window->logInSheet()->findChild<QComboBox*>()->lineEdit();
    accountEdit->clear();
    QTest::keyClicks(accountEdit, account);
    for (QLineEdit* edit : window->logInSheet()->findChildren<QLineEdit*>()) {
        if (edit->echoMode() != QLineEdit::Password)
            continue;
        edit->clear();
        QTest::keyClicks(edit, QStringLiteral("orvan123"));
    }
    QTest::mouseClick(window->logInSheet()->findChild<QPushButton*>("btnLogin"), Qt::LeftButton);
}

} // namespace ovtest
