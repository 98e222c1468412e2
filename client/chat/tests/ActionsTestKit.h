#pragma once

#include "client/app/User.h"
#include "client/chat/ChatBrowser.h"
#include "client/chat/ChatBrowserActions.h"
#include "client/chat/ChatMsgItem.h"
#include "client/chat/IChatWnd.h"
#include "client/chat/OrvanMsgBlock.h"
#include "client/chat/TxBlockData.h"
#include "client/chat/TxBlockFileData.h"
#include "client/chat/TxBlockKinds.h"
#include "client/framework/Menu.h"
#include "client/framework/MsgBoxAnswerer.h"
#include "client/framework/Skin.h"
#include "core/db/msgdb/MsgRecords.h"
#include "testing/TempDir.h"
#include "testing/TestSelection.h"
#include "testing/chat/AttachmentTestKit.h"
#include "testing/chat/ChatAccount.h"
#include "testing/chat/EmoticonSubset.h"
#include "testing/chat/ViewMouse.h"
#include "testing/gui/QStringPrint.h"
#include "testing/gui/SignedInClient.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QImage>
#include <QScrollBar>
#include <QTextBlock>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

namespace ovtest::actionstest {

// A conversation window as the message actions see one: a chat view with
// its actions inside a window that answers its room type and records what
// other windows send or write through it.
class HostWnd : public QWidget, public IChatWnd {
public:
    explicit HostWnd(int roomType) : m_roomType(roomType), view(new ChatBrowser(this)), m_mouse(*view)
    {
        view->setActions(new ChatBrowserActions(view));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view);
        resize(520, 640);
        show();
    }

    ChatBrowserActions* actions() const { return view->actions(); }
    ViewMouse& mouse() { return m_mouse; }
    void clear() { view->clearMsgs(); }
    // The stored message written as the conversation windows write it.
    void write(const Orvan::RoomMsg& msg)
    {
        ChatMsgItem item(m_roomType, &msg);
        view->insertMsg(item);
    }
    TxBlockFileData* writeFile(const Orvan::RoomMsg& msg)
    {
        write(msg);
        return dynamic_cast<TxBlockFileData*>(blockOf(msg.id));
    }
    TxBlockData* blockOf(const std::string& msgId) const
    {
        return static_cast<TxBlockData*>(textBlockOf(msgId).userData());
    }
    QTextBlock textBlockOf(const std::string& msgId) const
    {
        for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next()) {
            auto* data = static_cast<TxBlockData*>(block.userData());
            if (data && isMsgBlockKind(data->kind) && data->msgId == msgId)
                return block;
        }
        return QTextBlock();
    }
    // Paints the view, which lays out the bubbles and buttons.
    void paint() { view->grab(); }
    // The message scrolled into view, then the mouse rests on its bubble, as
    // only painted bubbles take the mouse; answers the point.
    QPoint paintAndAim(const std::string& msgId)
    {
        const QTextBlock block = textBlockOf(msgId);
        if (block.isValid()) {
            const QRectF rect = view->document()->documentLayout()->blockBoundingRect(block);
            view->verticalScrollBar()->setValue(qRound(rect.top()) - view->viewport()->height() / 3);
        }
        paint();
        TxBlockData* data = blockOf(msgId);
        EXPECT_TRUE(data) << msgId;
        const QPoint at = data ? data->rect.center() : QPoint();
        m_mouse.move(at);
        return at;
    }
    // The right-click menu on the message.
    std::unique_ptr<Menu> menuOn(const std::string& msgId)
    {
        return actions()->contextMenu(paintAndAim(msgId));
    }

    int chatRoomType() const override { return m_roomType; }
    void sendMsg(int kind, const std::vector<OrvanMsgBlock>& blocks, const std::string& text) override
    {
        std::string shown = text;
        for (const OrvanMsgBlock& block : blocks)
            shown += block.text();
        calls << QString("send %1 %2").arg(kind).arg(QString::fromStdString(shown));
    }
    void insertCardMsg(const std::string&, int64_t, uint32_t cardUid, const QString& name) override
    {
        calls << QString("card %1 %2").arg(cardUid).arg(name);
    }
    void insertOwnBulletinMsg(const std::string&, const QString& html, int64_t) override
    {
        calls << QString("bulletin %1").arg(html);
    }
    void insertRelayFileMsg(const std::string&, const QString& path, int64_t, bool flag) override
    {
        calls << QString("file %1 %2").arg(path).arg(flag);
    }

private:
    int m_roomType;

public:
    ChatBrowser* view;
    QStringList calls;

private:
    ViewMouse m_mouse;
};

// A signed-in account with the standard seed, and what the tests store.
class ActionsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Once a round: a later round of the program starts signed out.
        if (signedInRound == ovtest::repeatRound())
            return;
        ovtest::initEmoticonSubset();
        Skin::instance(true)->init();
        ASSERT_TRUE(account.signIn(*session, "13600006462", 60462, "周明"));
        seed = account.seedStandard();
        signedInRound = ovtest::repeatRound();
    }
    void SetUp() override { MsgBoxAnswerer::instance().clear(); }
    void TearDown() override { MsgBoxAnswerer::instance().clear(); }

    Orvan::RoomMsg storeText(const std::string& room, uint32_t from, int64_t time, int read,
                             const std::string& text = "消息")
    {
        Orvan::RoomMsg msg;
        msg.room_id = room;
        msg.from_uid = from;
        msg.to_uid = from == 0 ? 0 : account.me();
        msg.type = 1;
        msg.text = text;
        msg.read = read;
        msg.time = time;
        return account.message(account.storeMessage(msg).id);
    }
    // A file message of the single chat as the file manager records one.
    Orvan::RoomMsg storeFile(uint32_t from, Orvan::FileInfo row)
    {
        account.recordFile(row);
        Orvan::RoomMsg msg;
        msg.room_id = seed.single;
        msg.from_uid = from;
        msg.to_uid = from == 0 ? 0 : account.me();
        msg.type = 5;
        msg.text = std::to_string(row.id);
        msg.time = 1773140000000 + (++m_files) * 1000;
        return account.message(account.storeMessage(msg).id);
    }
    // A finished file on the file server kept at path.
    static Orvan::FileInfo offlineRow(const std::string& name, const QString& path, int64_t size)
    {
        Orvan::FileInfo row;
        row.file_name = name;
        row.file_path = path.toStdString();
        row.trans_id = std::string(32, 'C');
        row.offline = 1;
        row.file_size = size;
        row.finished = 1;
        return row;
    }
    // A finished direct transfer (a name ending in a backslash is a folder).
    static Orvan::FileInfo directRow(const std::string& name, const QString& path, int64_t size)
    {
        Orvan::FileInfo row = offlineRow(name, path, size);
        row.trans_id = "direct-0001";
        row.offline = 0;
        return row;
    }
    // A sparse file of that size.
    QString fileOfSize(const std::string& name, int64_t size)
    {
        return QString::fromStdString(atttest::sparseFile(dir.file(name), size));
    }
    static QString lastBox()
    {
        const auto& asked = MsgBoxAnswerer::instance().asked();
        return asked.isEmpty() ? QString() : asked.last().text;
    }
    // The entries in order: "-" a separator, "~" before a disabled one.
    static QStringList entries(const Menu* menu)
    {
        QStringList shown;
        if (!menu)
            return shown;
        for (const QAction* action : menu->actions())
            shown << (action->isSeparator()
                          ? QStringLiteral("-")
                          : (action->isEnabled() ? QString() : QStringLiteral("~")) + action->text());
        return shown;
    }
    static QAction* find(const Menu* menu, const QString& text)
    {
        for (QAction* action : menu ? menu->actions() : QList<QAction*>()) {
            if (action->text() == text)
                return action;
        }
        return nullptr;
    }

public:
    // The session of the test file that runs: each file that includes this
    // header offers one (kSessionOffered below), and only the running file's is set up.
    static bool installSession(const char* file)
    {
        if (!session && ovtest::isSelectedFile(file))
            session = ovtest::SignedInClient::install(std::string(), file);
        return true;
    }

protected:
    static inline ovtest::SignedInClient* session = nullptr;
    static inline ovtest::ChatAccount account;
    static inline ovtest::ChatAccount::Seed seed;
    static inline int signedInRound = -1;
    ovtest::TempDir dir;

private:
    int m_files = 0;
};

} // namespace ovtest::actionstest
