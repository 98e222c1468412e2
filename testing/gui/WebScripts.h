#pragma once

// Scripts run in a web view's page by tests, through the program's own view
// interface (the tests need not link Qt WebEngine).

#include "client/web/IWebView.h"
#include "testing/gui/Waits.h"

#include <QString>
#include <QVariant>

#include <memory>

namespace ovtest {

// The result of script in the view's page, waited for up to
// scaled(timeoutMs); *done (when given) says whether it came.
inline QVariant evaluate(IWebView* view, const QString& script, int timeoutMs = 60000, bool* done = nullptr)
{
    struct Result {
        bool done = false;
        QVariant value;
    };
    // The page may answer after the wait has given up.
    auto result = std::make_shared<Result>();
    view->runJavaScript(script, [result](const QVariant& value) {
        result->value = value;
        result->done = true;
    });
    waitFor([&] { return result->done; }, timeoutMs);
    if (done)
        *done = result->done;
    return result->value;
}

} // namespace ovtest
