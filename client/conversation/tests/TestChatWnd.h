/*
 * Gives tests a live BaseChatWnd whose message sends go to the application's real messaging
 * manager, while its file sends are only written to a list. A test sets the public switches first,
 * drives the window, then reads the outcome back. What the view shows is read through
 * dataBlocks(), which walks the document afresh on each call and feeds the id, count and rectangle
 * queries.
 */
#pragma once

// The smallest honest conversation window kind for the base's tests: view,
// tool bar and input made in code, the set-up steps in their order, text,
// expression and picture messages sent through the messaging manager, and
// the file roads recorded.
#include "client/app/QtOrvanClient.h"
#include "client/chat/ChatBrowser.h"
#include "client/chat/ChatTextEdit.h"
#include "client/chat/TxBlockData.h"
#include "client/chat/TxBlockKinds.h"
#include "client/conversation/BaseChatWnd.h"
#include "core/messaging/IMBusinessMngr.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollBar>
#include <QStringList>
#include <QTextBlock>
#include <QVBoxLayout>

#include <set>
#include <string>
#include <utility>
#include <vector>

// Looked up through the client singleton on each call, so the window and a test that calls this
// reach the same manager.
inline IMBusinessMngr* messaging()
{
    return QtOrvanClient::instance()->IMMngr();
}

// A kind as small as a real one: view, tool bar and input made in code, the
// set-up steps in their order, and sending through the messaging manager.
class TestChatWnd : public BaseChatWnd {
public:
    TestChatWnd(const std::string& room, Orvan::ROOM_TYPE type) : BaseChatWnd(type)
    {
        // Closing only hides the window, so a test can still inspect it afterwards; whoever
        // created it must delete it.
        setAttribute(Qt::WA_DeleteOnClose, false);
        roomId = room;
        auto* layout = new QVBoxLayout(this);
        view = new ChatBrowser(this);
        layout->addWidget(view, 1);
        auto* toolBar = new QWidget(this);
        auto* tools = new QHBoxLayout(toolBar);
        for (const char* name : {"btnFace", "btnPic", "btnSendFile", "btnSendCard", "btnPhrase"}) {
            // mid(3) drops the "btn" prefix for the label, so "btnFace" reads "Face"; the object
            // name keeps the full string for lookups.
            auto* button = new QPushButton(QString::fromLatin1(name).mid(3), toolBar);
            button->setObjectName(QString::fromLatin1(name));
            tools->addWidget(button);
        }
        layout->addWidget(toolBar);
        input = new ChatTextEdit(this);
        layout->addWidget(input);
        auto* title = new QPushButton(this);
        title->setObjectName(QStringLiteral("btnTitle"));
        // Index 0 places the title above the view although it is created later.
        layout->insertWidget(0, title);
        auto* bottom = new QHBoxLayout;
        for (const char* name : {"btnCloseChatWnd", "btnSendMsg", "btnSendMsgDropdown"}) {
            auto* button = new QPushButton(QString::fromLatin1(name).mid(3), this);
            button->setObjectName(QString::fromLatin1(name));
            bottom->addWidget(button);
        }
        layout->addLayout(bottom);
        resize(640, 520);
        // The base's set-up calls come last, when the view, the input and the named buttons
        // already exist.
        insertScreenShotButton(toolBar);
        setupPhraseMenu(toolBar);
        setupChatUi();
        connectChatSignals();
    }

    bool sendMessage(int type, const QString& text, std::string& msgId, uint64_t& time) override
    {
        // A refusal returns before anything is sent and leaves msgId and time as the caller passed
        // them.
        if (refuse || type == refusedKind)
            return false;
        const std::string utf8 = text.toStdString();
        // A type other than 1, 2 or 6 matches no branch, so the result keeps its default empty id
        // and the method returns false.
        IMBusinessMngr::SendResult result;
        if (type == 1)
            result = messaging()->SendTextMsg(roomId, roomType, utf8, mentionIds);
        else if (type == 2)
            result = messaging()->SendExpressionMsg(roomId, roomType, utf8, mentionIds);
        else if (type == 6)
            result = messaging()->SendImageMsg(roomId, roomType, utf8, mentionIds);
        msgId = result.first;
        time = result.second;
        return !msgId.empty();
    }

    // The view's paragraphs that carry block data, top to bottom.
    std::vector<std::pair<QTextBlock, TxBlockData*>> dataBlocks() const
    {
        // The pointers belong to the document's blocks, so use the list before the view's content
        // changes.
        std::vector<std::pair<QTextBlock, TxBlockData*>> blocks;
        for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next()) {
            // The cast is unchecked: it relies on all block data in this view being TxBlockData.
            // Paragraphs without data are skipped.
            if (auto* data = static_cast<TxBlockData*>(block.userData()))
                blocks.emplace_back(block, data);
        }
        return blocks;
    }
    // The message ids written into the view, top to bottom.
    std::vector<std::string> shownIds() const
    {
        std::vector<std::string> ids;
        std::set<std::string> seen;
        for (const auto& [block, data] : dataBlocks()) {
            // The kind is tested first, so other blocks never enter the seen set. Message
            // paragraphs with ids a, a, b, a yield a, b.
            if (isMsgBlockKind(data->kind) && seen.insert(data->msgId).second)
                ids.push_back(data->msgId);
        }
        return ids;
    }
    // Message paragraphs of that id.
    int paragraphsOf(const std::string& msgId) const
    {
        int count = 0;
        for (const auto& [block, data] : dataBlocks())
            count += isMsgBlockKind(data->kind) && data->msgId == msgId ? 1 : 0;
        return count;
    }
    int blocksOfKind(int kind) const
    {
        int count = 0;
        for (const auto& [block, data] : dataBlocks())
            count += data->kind == kind ? 1 : 0;
        return count;
    }
    // Uses the first paragraph of the message, and returns a null rectangle when the id is not
    // shown.
    QRect blockRect(const std::string& msgId) const
    {
        for (const auto& [block, data] : dataBlocks()) {
            if (isMsgBlockKind(data->kind) && data->msgId == msgId) {
                const QRectF rect = view->document()->documentLayout()->blockBoundingRect(block);
                // Layout coordinates start at the top of the document, so the scroll offset is
                // subtracted: a top of 500 with the bar at 420 gives 80. A paragraph scrolled off
                // above comes out negative.
                return rect.toRect().translated(0, -view->verticalScrollBar()->value());
            }
        }
        return QRect();
    }

    bool sendFile(QString file, std::string msgid, bool isSwitchOffLine) override
    {
        // The prefix tells which of the three overrides was called, so "offline a.txt" came
        // through here. Entries stay in call order.
        fileSends << QStringLiteral("offline ") + file;
        return true;
    }
    bool sendP2PFile(QString file, std::string msgId, bool resend) override
    {
        fileSends << QStringLiteral("online ") + file;
        return true;
    }
    bool sendP2PFolder(QString folder, std::string msgId, bool resend) override
    {
        fileSends << QStringLiteral("folder ") + folder;
        return true;
    }
    bool isPeerOnline() override { return peerOnline; }
    // Only counts the request; peerOnline changes only when a test sets it.
    void queryPeerStatus() override { ++peerQueries; }

    using BaseChatWnd::dragEnterEvent;
    using BaseChatWnd::slotSendFiles;
    using BaseChatWnd::olderCount;
    bool refuse = false;
    int refusedKind = 0; // a kind of part this window does not send
    bool peerOnline = false;
    int peerQueries = 0;
    QStringList fileSends;
};

