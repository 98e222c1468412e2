// The layout that the chats share.
#include "client/conversation/BaseChatWnd.h"

#include "client/chat/ChatBrowser.h"
#include "client/chat/ChatTextEdit.h"
#include "client/framework/MyEventFliter.h"
#include "client/framework/UiLoader.h"

#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

// Builds the view above an input area that stacks the tool bar loaded from toolBarForm on the text
// input, and puts both into the form's "chatArea" layout at position. It sets the view and input
// members, and returns the tool bar so that the caller can wire its buttons.
QWidget* BaseChatWnd::insertChatArea(const QString& toolBarForm, int position)
{
    auto* splitter = new QSplitter(Qt::Vertical);
    splitter->setObjectName(QStringLiteral("splitter"));
    splitter->setHandleWidth(1);
    view = new ChatBrowser;
    view->setStyleSheet(QStringLiteral("background-color:#fcfcfc;"));
    auto* inputArea = new QWidget;
    inputArea->setStyleSheet(QStringLiteral("background-color:white;"));
    splitter->addWidget(view);
    splitter->addWidget(inputArea);
    splitter->setCollapsible(0, false);
    splitter->setCollapsible(1, false);
    // Pane 1 keeps a stretch factor of 0, so height gained when the window grows goes to the view
    // rather than to the input.
    splitter->setStretchFactor(0, 1);
    splitter->setSizes({0, 110});
    if (auto* chatArea = findChild<QVBoxLayout*>(QStringLiteral("chatArea")))
        chatArea->insertWidget(position, splitter);

    auto* column = new QVBoxLayout(inputArea);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QWidget* toolBar = loadUiWidget(toolBarForm);
    column->addWidget(toolBar);
    input = new ChatTextEdit;
    column->addWidget(input);
    insertScreenShotButton(toolBar);
    new MyEventFliter(toolBar);
    return toolBar;
}

void BaseChatWnd::toggleSidePanel(const QString& panelName)
{
    auto* flex = findChild<QPushButton*>(QStringLiteral("btnFlex"));
    QWidget* panel = findChild<QWidget*>(panelName);
    if (!flex || !panel)
        return;
    // The panel follows the button's checked state instead of being flipped, so the two cannot
    // drift apart: checked means hidden. The tooltip then names what the next click does.
    panel->setVisible(!flex->isChecked());
    flex->setToolTip(flex->isChecked() ? tr("显示侧边") : tr("隐藏侧边"));
}
