/*
 * Edits the quick phrases in place: a list shows the rows of ChatPhraseModel, and a small editor
 * with its own OK button is laid over the row being added or modified. Add and modify set a flag
 * and a row number before opening the editor; its OK writes the text to that row, clears the flag
 * and has updateButtons release the buttons. Moving and deleting act on the list's current row and
 * correct the buttons themselves. Closing hands the current row to ChatPhraseStore, from which the
 * next panel takes its starting row.
 */
#include "client/dialogs/ChatPhraseSetting.h"

#include "client/contacts/ChatPhraseDelegate.h"
#include "client/contacts/ChatPhraseModel.h"
#include "client/framework/ChatPhraseStore.h"
#include "client/framework/UiLoader.h"

#include <QCloseEvent>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>

namespace {

ChatPhraseSetting* g_chatPhraseSetting = nullptr;

const int kMaxPhraseLength = 5000;

} // namespace

ChatPhraseSetting* ChatPhraseSetting::instance(bool create)
{
    if (!g_chatPhraseSetting && create)
        g_chatPhraseSetting = new ChatPhraseSetting;
    return g_chatPhraseSetting;
}

ChatPhraseSetting::ChatPhraseSetting() : BaseWnd(nullptr)
{
    setupUi();
    setFixedSize(441, 206);
}

ChatPhraseSetting::~ChatPhraseSetting()
{
    if (g_chatPhraseSetting == this)
        g_chatPhraseSetting = nullptr;
}

void ChatPhraseSetting::setupUi()
{
    loadDescription(QStringLiteral(":/wnd/ChatPhraseSetting.xml"), true);
    setResizable(false);
    btnAdd = findChild<QPushButton*>(QStringLiteral("btnAdd"));
    btnModify = findChild<QPushButton*>(QStringLiteral("btnModify"));
    btnCancel = findChild<QPushButton*>(QStringLiteral("btnCancel"));
    btnUp = findChild<QPushButton*>(QStringLiteral("btnUp"));
    btnDown = findChild<QPushButton*>(QStringLiteral("btnDown"));
    listPhrase = findChild<QListView*>(QStringLiteral("listPhrase"));
    model = new ChatPhraseModel(this);
    listPhrase->setModel(model);
    listPhrase->setItemDelegate(new ChatPhraseDelegate(listPhrase));
    connect(listPhrase, &QListView::clicked, this, &ChatPhraseSetting::itemClicked);
    setupEditor();
    // The row has to be current before updateButtons runs, which reads it to decide on the
    // buttons.
    restoreSelection();
    updateButtons(true, true);
}

void ChatPhraseSetting::setupEditor()
{
    // In the list's viewport, where the rows' rectangles are measured.
    editor = loadUiWidget(QStringLiteral(":/ui/editChatPhrase.ui"));
    editor->setParent(listPhrase->viewport());
    editor->hide();
    edit = editor->findChild<QLineEdit*>(QStringLiteral("editChatPhrase"));
    edit->setMaxLength(kMaxPhraseLength);
    connect(editor->findChild<QPushButton*>(QStringLiteral("btnOK")), &QPushButton::clicked, this,
            &ChatPhraseSetting::itemEditBtnClicked);
}

void ChatPhraseSetting::restoreSelection()
{
    setCurrentRow(ChatPhraseStore::instance()->selectedIndex());
}

int ChatPhraseSetting::currentRow() const
{
    const QModelIndex current = listPhrase->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void ChatPhraseSetting::setCurrentRow(int row)
{
    // A negative row gives an invalid index, which leaves no row current.
    listPhrase->setCurrentIndex(row < 0 ? QModelIndex() : model->index(row));
}

void ChatPhraseSetting::applySelectedPhrase()
{
    const int row = currentRow();
    if (row >= 0)
        ChatPhraseStore::instance()->select(row);
}

void ChatPhraseSetting::updateButtons(bool allowMoves, bool fromSelection)
{
    // When the edit state decides, a running edit turns all five buttons off, so no button can
    // shift the rows under addRow or modifyRow. With moves allowed, no edit and three rows, row 0
    // gets only the down button, row 1 both and row 2 only the up button.
    const bool sel = fromSelection ? currentRow() >= 0 : !adding && !modifying;
    btnAdd->setEnabled(fromSelection || sel);
    btnModify->setEnabled(sel);
    btnCancel->setEnabled(sel);
    const int n = model->rowCount();
    const int r = currentRow();
    btnUp->setEnabled(allowMoves && sel && n > 1 && r != 0);
    btnDown->setEnabled(allowMoves && sel && n > 1 && r != n - 1);
}

void ChatPhraseSetting::openEditor(int row, const QString& text)
{
    // The rectangle depends on the scroll position, so any scrolling has to come before this call.
    QRect rect = listPhrase->visualRect(model->index(row));
    rect.setWidth(listPhrase->viewport()->width());
    editor->setGeometry(rect);
    editor->show();
    // For a new phrase the line edit stays as the last OK left it, which is cleared.
    if (!text.isEmpty())
        edit->setText(text);
    edit->setFocus();
}

void ChatPhraseSetting::on_btnAdd_clicked()
{
    adding = true;
    updateButtons(false, false);
    // Counted before the row is added, this is the new row's index: 4 when there were four
    // phrases.
    addRow = model->rowCount();
    model->addPhrase();
    listPhrase->scrollToBottom();
    openEditor(addRow, QString());
}

void ChatPhraseSetting::on_btnModify_clicked()
{
    const int row = currentRow();
    if (row < 0)
        return;
    // The flag goes first, since updateButtons reads it to lock the buttons.
    modifying = true;
    updateButtons(false, false);
    modifyRow = row;
    const QString text = model->displayText(row, false);
    model->beginEdit(row);
    openEditor(row, text);
}

void ChatPhraseSetting::itemEditBtnClicked()
{
    const QString text = edit->text();
    if (text.isEmpty()) {
        refuseEmptyPhrase();
        return;
    }
    edit->clear();
    editor->hide();
    if (adding) {
        model->setPhrase(addRow, text, false);
        adding = false;
        // Without a current row, moving, modifying and deleting would do nothing, so the first row
        // becomes current.
        if (currentRow() < 0)
            setCurrentRow(0);
    } else if (modifying) {
        model->setPhrase(modifyRow, text, true);
        modifying = false;
    }
    // Both flags are down by now; called earlier, this would keep the buttons locked.
    updateButtons(true, false);
}

// A pop-up closes at the first click outside it, the message box's OK among
// them, and would take the edit along: it leaves pop-up mode while the box
// runs and comes back to it with the edit going on.
void ChatPhraseSetting::refuseEmptyPhrase()
{
    const bool popup = windowType() == Qt::Popup;
    if (popup) {
        // Changing the window flags hides the window, so it has to be shown again.
        setWindowFlags((windowFlags() & ~Qt::WindowType_Mask) | Qt::Window);
        show();
    }
    // The panel may be deleted while the box runs; after that no member may be touched.
    const QPointer<ChatPhraseSetting> self(this);
    msgBox(tr("请注意"), tr("聊天常用语内容不能设置为空。"));
    if (self && popup) {
        bringToFront();
        edit->setFocus();
    }
}

void ChatPhraseSetting::on_btnCancel_clicked()
{
    const int r = currentRow();
    if (r < 0)
        return;
    model->removePhrase(r);
    const int n = model->rowCount();
    if (n == 0) {
        btnModify->setEnabled(false);
        btnCancel->setEnabled(false);
        return;
    }
    // The row above takes over, or the new first row: deleting row 2 selects row 1, deleting row 0
    // selects row 0.
    const int c = r == 0 ? 0 : r - 1;
    setCurrentRow(c);
    btnUp->setEnabled(n > 1 && c != 0);
    btnDown->setEnabled(n >= 2 && c != n - 1);
}

void ChatPhraseSetting::on_btnUp_clicked()
{
    const int r = currentRow();
    if (r <= 0)
        return;
    btnDown->setEnabled(true);
    if (r == 1)
        btnUp->setEnabled(false);
    model->movePhrase(r, true);
    setCurrentRow(r - 1);
}

void ChatPhraseSetting::on_btnDown_clicked()
{
    const int r = currentRow();
    if (r < 0 || r + 1 >= model->rowCount())
        return;
    btnUp->setEnabled(true);
    // The move makes this row the last one: with three rows, row 1 lands on row 2 and can go no
    // further.
    if (model->rowCount() == r + 2)
        btnDown->setEnabled(false);
    model->movePhrase(r, false);
    setCurrentRow(r + 1);
}

void ChatPhraseSetting::itemClicked(const QModelIndex& index)
{
    if (index.isValid())
        updateButtons(true, false);
}

void ChatPhraseSetting::mousePressEvent(QMouseEvent* event)
{
    // A click beside the list ends the choice of a row.
    if (event->button() == Qt::LeftButton) {
        for (QPushButton* button : {btnModify, btnCancel, btnUp, btnDown})
            button->setEnabled(false);
    }
    BaseWnd::mousePressEvent(event);
}

void ChatPhraseSetting::closeEvent(QCloseEvent* event)
{
    // Without a current row the store is not called and keeps its earlier selection.
    applySelectedPhrase();
    emit wndEnabled(true);
    event->accept();
}
