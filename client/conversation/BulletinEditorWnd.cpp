/*
 * Builds the editor window from an XML description plus widgets made in code, and keeps the body's
 * formatting and the tool bar in step. A style button or combo box fills a QTextCharFormat with a
 * single property and passes it to mergeFormat; in return the body's format signal reaches
 * currentCharFormatChanged, which updates the controls. The two list buttons go through
 * sigTextStyle to textStyle, which decides between switching a list on or off and leaves the
 * change to applyList. showFor enters a new window in the registry under its room id, and the
 * destructor takes it out again.
 */
#include "client/conversation/BulletinEditorWnd.h"

#include "client/app/GlobalHotKey.h"
#include "client/app/QtOrvanClient.h"
#include "client/chat/AddAttachmentWnd.h"
#include "client/chat/ChatTextEdit.h"
#include "client/conversation/BulletinEditorRegistry.h"
#include "client/framework/CFontColorBtn.h"
#include "client/framework/FontFamilyBox.h"
#include "client/framework/WidgetHelpers.h"
#include "core/messaging/IMBusinessMngr.h"

#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextList>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

BulletinEditorWnd::BulletinEditorWnd(const std::string& roomId, const QString& groupName)
    : BaseWnd(nullptr), m_roomId(roomId), m_groupName(groupName)
{
    QtOrvanClient* client = QtOrvanClient::instance();
    // Queued, so a result is handled from the event loop after on_btnPublish_clicked has stored
    // the new message id; a direct call during the send would be compared with the previous one.
    connect(client, &QtOrvanClient::msgSendResult, this, &BulletinEditorWnd::slotEvent_msgSendResult,
            Qt::QueuedConnection);
    connect(client, &QtOrvanClient::orgChanged, this, &BulletinEditorWnd::slotEvent_orgChanged,
            Qt::QueuedConnection);
    buildWindow();
    m_body->rebuildPastedHtml = true;
    // Sends the body's events through eventFilter first, which takes over file drops and lets the
    // mask follow a resize. The body exists only after buildWindow.
    m_body->installEventFilter(this);
    GlobalHotKey* hotKey = GlobalHotKey::instance(true);
    connect(hotKey, &GlobalHotKey::screenShotStart, this, &BulletinEditorWnd::slotScreenShotStart);
    connect(hotKey, &GlobalHotKey::screenShotCompleted, this, &BulletinEditorWnd::slotScreenShotCompleted);
    connect(hotKey, &GlobalHotKey::screenShotCancelled, this, &BulletinEditorWnd::slotScreenShotCancelled);
}

BulletinEditorWnd::~BulletinEditorWnd()
{
    // Asks without create, so that closing does not make a registry. Removing the entry keeps
    // showFor from finding a destroyed window; the next call for the room builds a new one.
    if (BulletinEditorRegistry* registry = BulletinEditorRegistry::instance(false))
        registry->remove(m_roomId);
}

BulletinEditorWnd* BulletinEditorWnd::showFor(const std::string& roomId, const QString& groupName)
{
    BulletinEditorRegistry* registry = BulletinEditorRegistry::instance(true);
    // An editor already open for the room is shown again with its unfinished text; groupName is
    // then not used.
    auto* editor = qobject_cast<BulletinEditorWnd*>(registry->find(roomId));
    if (!editor) {
        editor = new BulletinEditorWnd(roomId, groupName);
        registry->add(roomId, editor);
    }
    editor->show();
    return editor;
}

void BulletinEditorWnd::buildWindow()
{
    // The layouts and widgets looked up by name below come from this description, so it has to be
    // loaded first and the names must match those in the XML.
    loadDescription(QStringLiteral(":/wnd/BulletinEdit.xml"));
    setGroupTitle();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // Centres a window taken as 800 by 680: in an area of 1920 by 1040 starting at 0,0 the
        // corner lands at 560,180.
        move(area.left() + area.width() / 2 - 400, area.top() + area.height() / 2 - 340);
    }
    auto* column = findChild<QVBoxLayout*>(QStringLiteral("verticalLayout"));
    auto* toolRow = findChild<QHBoxLayout*>(QStringLiteral("horizontalLayout_tool"));
    if (column) {
        // Each insertion shifts the rows after it, so the positions hold only in this order: line
        // at 1, line at 3, body at 4, and later the attachment list at 5.
        column->insertWidget(1, separatorLine("above_line"));
        // Comes before buildBody because the body's format signal leads to
        // currentCharFormatChanged, which uses the combo boxes and style buttons made here.
        buildToolBar(toolRow);
        column->insertWidget(3, separatorLine("below_line"));
        buildBody(column);
    }
    if (auto* publish = findChild<QPushButton*>(QStringLiteral("btnPublish"))) {
        publish->setFont(makeFont(QStringLiteral("微软雅黑"), 9));
        QPalette colours = publish->palette();
        colours.setColor(QPalette::ButtonText, Qt::white);
        publish->setPalette(colours);
    }
    m_titleEdit = findChild<QLineEdit*>(QStringLiteral("lineEdit_title"));
    if (m_titleEdit) {
        m_titleEdit->setFixedHeight(30);
        // The line edit itself cuts longer input, which is why canPublish tests the title only for
        // being empty.
        m_titleEdit->setMaxLength(140);
        m_titleEdit->setStyleSheet(QStringLiteral("background-color:rgba(255,255,255,255)"));
    }
    QTextCharFormat bodyFont;
    // No format change has been signalled for the starting font yet, so the slot is called by hand
    // to make the tool bar show the body's family, size and styles.
    bodyFont.setFont(m_body->font());
    currentCharFormatChanged(bodyFont);
    connect(this, &BulletinEditorWnd::sigTextStyle, this, &BulletinEditorWnd::textStyle);
}

void BulletinEditorWnd::setGroupTitle()
{
    // Used both when the window is built and after a rename, so the title has one form.
    setWindowTitle(tr("公告-%1").arg(m_groupName));
}

QLabel* BulletinEditorWnd::separatorLine(const char* name)
{
    auto* line = new QLabel(this);
    line->setObjectName(QLatin1String(name));
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    QPalette colours = line->palette();
    colours.setColor(QPalette::WindowText, QColor(0xdf, 0xdf, 0xdf));
    line->setPalette(colours);
    return line;
}

QAction* BulletinEditorWnd::addToolAction(const QString& tip, const char* buttonName)
{
    auto* action = new QAction(this);
    action->setToolTip(tip);
    m_toolBar->addAction(action);
    // The tool bar creates the button when the action is added, so it can be named only
    // afterwards.
    if (QWidget* button = m_toolBar->widgetForAction(action))
        button->setObjectName(QLatin1String(buttonName));
    return action;
}

QAction* BulletinEditorWnd::addStyleAction(const QString& icon, const QString& tip)
{
    auto* action = new QAction(QIcon(icon), QString(), this);
    action->setToolTip(tip);
    m_toolBar->addAction(action);
    return action;
}

void BulletinEditorWnd::buildToolBar(QHBoxLayout* row)
{
    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("bulletinEditToolBar"));
    m_toolBar->setContentsMargins(0, 3, 0, 3);
    m_toolBar->setFixedHeight(30);
    // Without the row from the description the bar is still a child of the window, just not
    // managed by a layout.
    if (row)
        row->addWidget(m_toolBar);

    m_emotionAction = addToolAction(tr("添加表情"), "bulletinEditEmotionAct");
    connect(m_emotionAction, &QAction::triggered, this, &BulletinEditorWnd::insertEmotion);
    m_pictureAction = addToolAction(tr("添加图片"), "bulletinEditPictureAct");
    connect(m_pictureAction, &QAction::triggered, this, &BulletinEditorWnd::insertPicture);
    // The capture only starts here: the body's selection stays where it is.
    m_screenShotAction = addToolAction(tr("剪切"), "bulletinEditCutAct");
    connect(m_screenShotAction, &QAction::triggered, this, &BulletinEditorWnd::slotCutScreen);
    m_attachmentAction = addToolAction(tr("增加附件"), "bulletinEditAttachmentAct");
    connect(m_attachmentAction, &QAction::triggered, this, &BulletinEditorWnd::attachment);
    m_toolBar->addSeparator();

    m_fontCombo = new QFontComboBox(m_toolBar);
    m_fontCombo->setObjectName(QStringLiteral("bulletinEditFontComboBox"));
    m_fontCombo->setFixedWidth(100);
    m_fontCombo->setToolTip(tr("字体"));
    nameProgramFamily(m_fontCombo);
    m_toolBar->addWidget(m_fontCombo);
    // textActivated is sent only when the user picks an entry. Setting the index in code does not
    // send it, so showing the cursor's format does not write it back into the text.
    connect(m_fontCombo, &QComboBox::textActivated, this, &BulletinEditorWnd::textFamily);
    m_sizeCombo = new QComboBox(m_toolBar);
    m_sizeCombo->setObjectName(QStringLiteral("bulletinEditFontSizeComboBox"));
    m_sizeCombo->setToolTip(tr("字号"));
    for (int size : QFontDatabase::standardSizes())
        m_sizeCombo->addItem(QString::number(size));
    // findText gives -1 for a size that is not in the list, which leaves the box without a
    // selection.
    m_sizeCombo->setCurrentIndex(m_sizeCombo->findText(QString::number(QApplication::font().pointSize())));
    m_toolBar->addWidget(m_sizeCombo);
    connect(m_sizeCombo, &QComboBox::textActivated, this, &BulletinEditorWnd::textSize);
    m_toolBar->addSeparator();

    m_colorButton = new CFontColorBtn(this);
    m_colorButton->setObjectName(QStringLiteral("bulletinEditColorButton"));
    const QString hover = QStringLiteral(":/images/BulletinEdit/font_color_hover.png");
    m_colorButton->setIconPaths(QStringLiteral(":/images/BulletinEdit/font_color_normal.png"), hover, hover);
    m_toolBar->addWidget(m_colorButton);
    connect(m_colorButton, &CFontColorBtn::sigColorChanged, this, &BulletinEditorWnd::textColor);

    m_boldAction = addStyleAction(QStringLiteral(":/images/BulletinEdit/bold.png"), tr("加粗"));
    QFont bold;
    bold.setBold(true);
    m_boldAction->setFont(bold);
    m_italicAction = addStyleAction(QStringLiteral(":/images/BulletinEdit/italic.png"), tr("斜体"));
    QFont italic;
    italic.setItalic(true);
    m_italicAction->setFont(italic);
    m_underlineAction = addStyleAction(QStringLiteral(":/images/BulletinEdit/under_line.png"), tr("下划线"));
    QFont underline;
    underline.setUnderline(true);
    m_underlineAction->setFont(underline);
    // The style slots read isChecked, so these three must be checkable. The list buttons are not:
    // textStyle works out the state from the list at the cursor.
    for (QAction* style : {m_boldAction, m_italicAction, m_underlineAction})
        style->setCheckable(true);
    // triggered comes from the user's click but not from setChecked, which
    // currentCharFormatChanged calls; with toggled the two would set each other off.
    connect(m_boldAction, &QAction::triggered, this, &BulletinEditorWnd::textBold);
    connect(m_italicAction, &QAction::triggered, this, &BulletinEditorWnd::textItalic);
    connect(m_underlineAction, &QAction::triggered, this, &BulletinEditorWnd::textUnderLine);
    m_bulletListAction =
        addStyleAction(QStringLiteral(":/images/BulletinEdit/bulletin_list.png"), tr("项目符号"));
    connect(m_bulletListAction, &QAction::triggered, this, &BulletinEditorWnd::bulletinList);
    m_orderedListAction =
        addStyleAction(QStringLiteral(":/images/BulletinEdit/order_list.png"), tr("项目编号"));
    connect(m_orderedListAction, &QAction::triggered, this, &BulletinEditorWnd::orderList);
}

void BulletinEditorWnd::buildBody(QVBoxLayout* column)
{
    m_body = new ChatTextEdit(this);
    m_body->setObjectName(QStringLiteral("bulletinEditTextEdit"));
    m_body->setMinimumWidth(830);
    m_body->handleSendKeys = false;
    m_body->scaleImages = false;
    m_body->setAcceptDrops(true);
    m_body->setFont(makeFont(QStringLiteral("微软雅黑"), 10));
    m_bodyLayout = new QHBoxLayout();
    m_bodyLayout->setContentsMargins(15, 5, 15, 0);
    m_bodyLayout->addWidget(m_body);
    // Row 4 lies directly below the lower separator line, which was inserted at 3.
    column->insertLayout(4, m_bodyLayout);
    connect(m_body, &QTextEdit::currentCharFormatChanged, this, &BulletinEditorWnd::currentCharFormatChanged);
    connect(m_body, &QTextEdit::cursorPositionChanged, this, &BulletinEditorWnd::cursorPositionChanged);
}

// Applies the properties set in format and leaves all others as they are, so making a selection
// bold keeps its colours and sizes.
void BulletinEditorWnd::mergeFormat(const QTextCharFormat& format)
{
    // textCursor returns a copy, but merging through it changes the selected text in the document.
    // The second merge, on the edit itself, sets the format for what is typed next.
    QTextCursor cursor = m_body->textCursor();
    cursor.mergeCharFormat(format);
    m_body->mergeCurrentCharFormat(format);
}

void BulletinEditorWnd::textBold()
{
    QTextCharFormat format;
    // A checkable action has already changed its state when triggered arrives, so isChecked is the
    // wanted state and not the old one.
    format.setFontWeight(m_boldAction->isChecked() ? QFont::Bold : QFont::Normal);
    mergeFormat(format);
}

void BulletinEditorWnd::textItalic()
{
    QTextCharFormat format;
    format.setFontItalic(m_italicAction->isChecked());
    mergeFormat(format);
}

void BulletinEditorWnd::textUnderLine()
{
    QTextCharFormat format;
    format.setFontUnderline(m_underlineAction->isChecked());
    mergeFormat(format);
}

void BulletinEditorWnd::textFamily(const QString& family)
{
    QTextCharFormat format;
    format.setFontFamily(family);
    mergeFormat(format);
}

void BulletinEditorWnd::textSize(const QString& size)
{
    const qreal points = size.toDouble();
    if (points <= 0)
        return;
    QTextCharFormat format;
    format.setFontPointSize(points);
    mergeFormat(format);
}

void BulletinEditorWnd::textColor(const QColor& color)
{
    QTextCharFormat format;
    format.setForeground(QBrush(color, Qt::SolidPattern));
    mergeFormat(format);
}

void BulletinEditorWnd::textBackgroundColor()
{
    // Cancelling the dialog returns an invalid colour, and the text then stays unchanged.
    const QColor color = QColorDialog::getColor(m_body->textColor(), this, QString());
    if (!color.isValid())
        return;
    QTextCharFormat format;
    format.setBackground(QBrush(color, Qt::SolidPattern));
    mergeFormat(format);
}

void BulletinEditorWnd::underLineColor() {}

void BulletinEditorWnd::cursorPositionChanged() {}

// The way back from text to tool bar: runs when the format at the cursor changes, for instance
// when the cursor moves from plain into bold text. It only updates controls and does not touch the
// document.
void BulletinEditorWnd::currentCharFormatChanged(const QTextCharFormat& format)
{
    const QFont font = format.font();
    showFontFamily(m_fontCombo, font);
    // A size missing from the standard list, such as 13, gives index -1 and an empty box rather
    // than a wrong number.
    m_sizeCombo->setCurrentIndex(m_sizeCombo->findText(QString::number(font.pointSize())));
    m_boldAction->setChecked(font.bold());
    m_italicAction->setChecked(font.italic());
    m_underlineAction->setChecked(font.underline());
}

void BulletinEditorWnd::bulletinList()
{
    // textStyle reads 1 as the square bullet list and any other value as the numbered list.
    emit sigTextStyle(1);
}

void BulletinEditorWnd::orderList()
{
    emit sigTextStyle(2);
}

void BulletinEditorWnd::textStyle(int style)
{
    // Null when the cursor is in no list; the style then counts as undefined, just as in a list
    // that was switched off.
    const QTextList* list = m_body->textCursor().currentList();
    const QTextListFormat::Style current =
        list ? list->format().style() : QTextListFormat::ListStyleUndefined;
    const QTextListFormat::Style wanted =
        style == 1 ? QTextListFormat::ListSquare : QTextListFormat::ListDecimal;
    // Lists of another kind, for example with round bullets from pasted text, are left untouched
    // by both buttons.
    if (list && current != QTextListFormat::ListSquare && current != QTextListFormat::ListDecimal &&
        current != QTextListFormat::ListStyleUndefined)
        return;
    // The same button pressed twice switches the list off again, while the other button changes
    // the kind: in a square list, 1 leads to the undefined style and 2 to decimal numbers.
    if (current == wanted)
        applyList(QTextListFormat::ListStyleUndefined, -1);
    else
        applyList(wanted, 1);
}

// Puts the selected blocks into a new list with the given style. Switching off does the same with
// the undefined style, so the blocks still belong to a list object, and textStyle has to accept
// that style as "no list".
void BulletinEditorWnd::applyList(QTextListFormat::Style style, int indentStep)
{
    QTextCursor cursor = m_body->textCursor();
    // The edit block joins the block format and the list into one step, so a single undo takes
    // back both.
    cursor.beginEditBlock();
    const QTextBlockFormat block = cursor.blockFormat();
    // blockFormat is that of the block at the cursor, and setting it covers every block in the
    // selection, so they all start from the same indent.
    cursor.setBlockFormat(block);
    QTextListFormat list;
    // For a block without indent, switching on gives the list indent 0 + 1 = 1.
    list.setIndent(block.indent() + indentStep);
    list.setStyle(style);
    cursor.createList(list);
    cursor.endEditBlock();
}

void BulletinEditorWnd::slotEvent_orgChanged(Orvan::DATA_CHANGE_TYPE type, uint rootGroupId, std::string name)
{
    // The organisation of this bulletin room renamed: the title follows.
    if (type != Orvan::DATA_CHANGED || name.empty() ||
        rootGroupId != IMBusinessMngr::GetBulletinGroupId(m_roomId))
        return;
    // The stored name is replaced too, not only the title, because publishing writes it into the
    // bulletin as its group name.
    m_groupName = QString::fromStdString(name);
    setGroupTitle();
}

void BulletinEditorWnd::resizeEvent(QResizeEvent* event)
{
    // The list is created with the first attachment, so before that there is no height to adjust.
    if (m_attachments)
        m_attachments->updateHeight();
    updateGeometry();
    BaseWnd::resizeEvent(event);
}
