#pragma once

#include "client/litework/editors/LwEditWnd.h"
#include "core/litework/LwRecords.h"

#include <QString>

#include <cstdint>
#include <map>
#include <string>

class IWebView;
class QVariant;

// "编辑日志": a daily log (or another periodic report) written on the
// program's template page, laid out from one of the server's templates, with
// its recipients and attachments. Sending asks the page for the log as JSON
// and posts it as a daily log when the page answers; the window stays usable
// meanwhile, and a second send before the answer does nothing. An answer
// that is no log keeps the editor open with its text. One editor at
// a time; a new template restarts the page and keeps recipients and
// attachments. GUI thread.
class LwDaliyEditWnd : public LwEditWnd {
    Q_OBJECT
public:
    explicit LwDaliyEditWnd(QWidget* parent);
    ~LwDaliyEditWnd() override;

    // The one editor; with create made (without parent) when missing.
    static LwDaliyEditWnd* instance(bool create);

    // Starts a log of that template: title "创建 - <name>", the page loaded
    // anew (nothing happens when the page file cannot be read).
    void openNew(LWCORE::DAY_TPL_ITEM logTpl);

    // The template page's view; nullptr when the web library could not be
    // loaded (a notice shows in its place and nothing can be sent).
    IWebView* view() const { return webView; }
    const std::map<uint32_t, std::string>& recipientMap() const { return recipients; }
    // A send waits for the page's answer.
    bool isSending() const { return parsePending; }

private slots:
    void slotWebLoadFinished(bool ok);

protected slots:
    void on_btnEditRole_clicked();
    void on_btnSend_clicked();
    void on_btnaddattch_clicked();

private:
    bool checkBeforeSend();
    void runParseScript();
    void onPageResult(const QVariant& result);

    IWebView* webView = nullptr;
    std::map<uint32_t, std::string> recipients;
    LWCORE::DAY_TPL_ITEM logTemplate;
    QString pageResult;
    bool parsePending = false;
};
