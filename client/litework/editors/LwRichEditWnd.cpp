// The rich-text editors' window: title, tool bar, body and character and
// list formatting.
#include "client/litework/editors/LwRichEditWnd.h"

#include "client/app/GlobalHotKey.h"
#include "client/framework/CFontColorBtn.h"
#include "client/framework/FontFamilyBox.h"
#include "client/framework/WidgetHelpers.h"
#include "client/litework/editors/LwTextEdit.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTextList>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// These actions carry no icon of their own, unlike those of styleAction; their buttons are drawn
// by the style sheet through the object names given in setupToolBar.
QAction* toolAction(QWidget* owner, const QString& tip)
{
    auto* action = new QAction(owner);
    action->setToolTip(tip);
    return action;
}

QAction* styleAction(QWidget* owner, const QString& icon, const QString& tip)
{
    auto* action = new QAction(QIcon(icon), QString(), owner);
    action->setToolTip(tip);
    return action;
}

} // namespace

LwRichEditWnd::LwRichEditWnd(QWidget* parent) : LwEditWnd(parent) {}

LwRichEditWnd::~LwRichEditWnd() = default;

// The order of the steps matters: loadEditor creates the named widgets and the form layout,
// setupActions makes the actions and the colour button that setupToolBar places, and setupTextEdit
// inserts the body into the form layout. bodyPosition is the body's index in that layout.
void LwRichEditWnd::buildEditor(const QString& description, int bodyPosition)
{
    loadEditor(description);
    titleEdit = findChild<QLineEdit*>(QStringLiteral("title"));
    // The title field is used unchecked, so each description passed in must contain a line edit
    // named "title". The two buttons below are optional.
    titleEdit->setFixedHeight(30);
    titleEdit->setMaxLength(140);
    titleEdit->setStyleSheet(QStringLiteral("background-color:rgba(255,255,255,255)"));
    setupActions();
    setupToolBar();
    setupTextEdit(bodyPosition);

    if (auto* edit = findChild<QPushButton*>(QStringLiteral("EditRole")))
        connect(edit, &QPushButton::clicked, this, &LwRichEditWnd::on_btnEditRole_clicked);
    if (auto* send = findChild<QPushButton*>(QStringLiteral("Send")))
        connect(send, &QPushButton::clicked, this, &LwRichEditWnd::on_btnSend_clicked);
    // bulletinList and orderList only emit this signal; the list change itself happens in
    // textStyle.
    connect(this, &LwRichEditWnd::sigTextStyle, this, &LwRichEditWnd::textStyle);
    // The sender is shared and outlives the editor. Qt drops the connection when the editor is
    // destroyed, so the destructor has nothing to undo.
    connect(GlobalHotKey::instance(true), &GlobalHotKey::screenShotCompleted, this,
            &LwRichEditWnd::slotScreenShotCompleted);
}

void LwRichEditWnd::setupActions()
{
    emotionAct = toolAction(this, tr("添加表情"));
    connect(emotionAct, &QAction::triggered, this, &LwRichEditWnd::insertEmotion);
    pictureAct = toolAction(this, tr("添加图片"));
    connect(pictureAct, &QAction::triggered, this, &LwRichEditWnd::insertPicture);
    cutAct = toolAction(this, tr("剪切"));
    connect(cutAct, &QAction::triggered, this, &LwRichEditWnd::slotCutScreen);
    attachmentAct = toolAction(this, tr("增加附件"));
    connect(attachmentAct, &QAction::triggered, this, &LwRichEditWnd::attachment);

    colorButton = new CFontColorBtn(this);
    colorButton->setObjectName(QStringLiteral("bulletinEditColorButton"));
    const QString hover = QStringLiteral(":/images/BulletinEdit/font_color_hover.png");
    // The same picture serves the last two of the three button states.
    colorButton->setIconPaths(QStringLiteral(":/images/BulletinEdit/font_color_normal.png"), hover, hover);
    connect(colorButton, &CFontColorBtn::sigColorChanged, this, &LwRichEditWnd::textColor);

    boldAct = styleAction(this, QStringLiteral(":/images/BulletinEdit/bold.png"), tr("加粗"));
    QFont bold;
    bold.setBold(true);
    boldAct->setFont(bold);
    connect(boldAct, &QAction::triggered, this, &LwRichEditWnd::textBold);
    italicAct = styleAction(this, QStringLiteral(":/images/BulletinEdit/italic.png"), tr("斜体"));
    QFont italic;
    italic.setItalic(true);
    italicAct->setFont(italic);
    connect(italicAct, &QAction::triggered, this, &LwRichEditWnd::textItalic);
    underlineAct = styleAction(this, QStringLiteral(":/images/BulletinEdit/under_line.png"), tr("下划线"));
    QFont underline;
    underline.setUnderline(true);
    underlineAct->setFont(underline);
    connect(underlineAct, &QAction::triggered, this, &LwRichEditWnd::textUnderLine);
    bulletListAct = styleAction(this, QStringLiteral(":/images/BulletinEdit/bulletin_list.png"), tr("项目符号"));
    connect(bulletListAct, &QAction::triggered, this, &LwRichEditWnd::bulletinList);
    orderListAct = styleAction(this, QStringLiteral(":/images/BulletinEdit/order_list.png"), tr("项目编号"));
    connect(orderListAct, &QAction::triggered, this, &LwRichEditWnd::orderList);
}

void LwRichEditWnd::setupToolBar()
{
    // Made without a parent; adding it to the "layout_Tool" row at the end hands it to the window.
    toolBar = new QToolBar;
    // The style sheet draws the tool buttons by this name and theirs.
    toolBar->setObjectName(QStringLiteral("bulletinEditToolBar"));
    toolBar->layout()->setContentsMargins(0, 3, 0, 3);
    toolBar->setFixedHeight(30);
    const std::pair<QAction*, const char*> named[] = {{emotionAct, "bulletinEditEmotionAct"},
                                                      {pictureAct, "bulletinEditPictureAct"},
                                                      {cutAct, "bulletinEditCutAct"},
                                                      {attachmentAct, "bulletinEditAttachmentAct"}};
    for (const auto& entry : named) {
        toolBar->addAction(entry.first);
        // The button for an action exists only after addAction, so the names are given inside the
        // loop and not along with the actions.
        if (QWidget* button = toolBar->widgetForAction(entry.first))
            button->setObjectName(QLatin1String(entry.second));
    }
    toolBar->addSeparator();
    fontCombo = new QFontComboBox(toolBar);
    fontCombo->setObjectName(QStringLiteral("bulletinEditFontComboBox"));
    fontCombo->setFixedWidth(100);
    fontCombo->setToolTip(tr("字体"));
    nameProgramFamily(fontCombo);
    toolBar->addWidget(fontCombo);
    // textActivated is sent only for a choice made by the user. fontChanged can therefore set the
    // boxes to match the cursor without the change running back into the text.
    connect(fontCombo, &QComboBox::textActivated, this, &LwRichEditWnd::textFamily);
    sizeCombo = new QComboBox(toolBar);
    sizeCombo->setObjectName(QStringLiteral("bulletinEditFontSizeComboBox"));
    fillFontSizes();
    sizeCombo->setToolTip(tr("字号"));
    toolBar->addWidget(sizeCombo);
    toolBar->addSeparator();
    toolBar->addWidget(colorButton);
    for (QAction* style : {boldAct, italicAct, underlineAct}) {
        // textBold, textItalic and textUnderLine read the checked state, so these three must be
        // checkable. The list actions are not: textStyle decides from the list at the cursor.
        style->setCheckable(true);
        toolBar->addAction(style);
    }
    toolBar->addAction(bulletListAct);
    toolBar->addAction(orderListAct);
    if (auto* row = findChild<QHBoxLayout*>(QStringLiteral("layout_Tool")))
        row->addWidget(toolBar);
}

void LwRichEditWnd::fillFontSizes()
{
    for (int size : QFontDatabase::standardSizes())
        sizeCombo->addItem(QString::number(size));
    connect(sizeCombo, &QComboBox::textActivated, this, &LwRichEditWnd::textSize);
    // A size that is not in the list gives index -1 and leaves the box blank, for example an
    // application font of 13 points when only 12 and 14 are offered.
    sizeCombo->setCurrentIndex(sizeCombo->findText(QString::number(QApplication::font().pointSize())));
}

void LwRichEditWnd::setupTextEdit(int bodyPosition)
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(8, 4, 8, 0);
    textEdit = new LwTextEdit(this);
    textEdit->setObjectName(QStringLiteral("LwTextEdit"));
    textEdit->setAcceptDrops(true);
    textEdit->handleSendKeys = false;
    textEdit->scaleImages = true;
    textEdit->rebuildPastedHtml = true;
    // Routes the body's drags and drops through eventFilter, which turns dropped files into
    // attachments.
    textEdit->installEventFilter(this);
    row->addWidget(textEdit);
    // The index counts the rows already in the form, so the body has to be inserted before an
    // attachment strip can appear, or the strip would shift the rows.
    formLayout()->insertLayout(bodyPosition, row);
    textEdit->setFont(makeFont(QStringLiteral("微软雅黑"), 10));
    connect(textEdit, &QTextEdit::currentCharFormatChanged, this, &LwRichEditWnd::currentCharFormatChanged);
    connect(textEdit, &ChatTextEdit::viewImage, this, &LwRichEditWnd::slotViewImage);
}

// Despite the name, no word is selected when the selection is empty. The first merge changes the
// selected text, the second the format of what is typed next. Merging touches only the properties
// set in format, so making red text bold keeps it red.
void LwRichEditWnd::mergeFormatOnWordOrSelection(const QTextCharFormat& format)
{
    QTextCursor cursor = textEdit->textCursor();
    cursor.mergeCharFormat(format);
    textEdit->mergeCurrentCharFormat(format);
}

void LwRichEditWnd::textColor(const QColor& c)
{
    QTextCharFormat format;
    format.setForeground(QBrush(c, Qt::SolidPattern));
    mergeFormatOnWordOrSelection(format);
}

void LwRichEditWnd::textBold()
{
    QTextCharFormat format;
    // The action has already switched its state when triggered arrives, so isChecked is the wanted
    // new state and not the old one. The italic and underline slots rely on the same order.
    format.setFontWeight(boldAct->isChecked() ? QFont::Bold : QFont::Normal);
    mergeFormatOnWordOrSelection(format);
}

void LwRichEditWnd::textItalic()
{
    QTextCharFormat format;
    format.setFontItalic(italicAct->isChecked());
    mergeFormatOnWordOrSelection(format);
}

void LwRichEditWnd::textUnderLine()
{
    QTextCharFormat format;
    format.setFontUnderline(underlineAct->isChecked());
    mergeFormatOnWordOrSelection(format);
}

void LwRichEditWnd::textFamily(const QString& f)
{
    QTextCharFormat format;
    format.setFontFamily(f);
    mergeFormatOnWordOrSelection(format);
}

void LwRichEditWnd::textSize(const QString& p)
{
    const qreal points = p.toDouble();
    // Text that is not a number converts to 0 and is dropped here, because a font size must be
    // greater than zero.
    if (points <= 0)
        return;
    QTextCharFormat format;
    format.setFontPointSize(points);
    mergeFormatOnWordOrSelection(format);
}

void LwRichEditWnd::currentCharFormatChanged(const QTextCharFormat& format)
{
    // Runs when the cursor enters differently formatted text and also after the editor's own
    // merges, which keeps the tool bar in step with the text.
    fontChanged(format.font());
}

// Shows the font at the cursor in the tool bar without changing the text: setChecked does not send
// triggered, and setCurrentIndex does not send textActivated, so none of the formatting slots is
// called. A size missing from the list blanks the box.
void LwRichEditWnd::fontChanged(const QFont& font)
{
    showFontFamily(fontCombo, font);
    sizeCombo->setCurrentIndex(sizeCombo->findText(QString::number(font.pointSize())));
    boldAct->setChecked(font.bold());
    italicAct->setChecked(font.italic());
    underlineAct->setChecked(font.underline());
}

void LwRichEditWnd::bulletinList()
{
    // Style 1 stands for square bullets and 2 for decimal numbers, here and in textStyle and
    // createList.
    emit sigTextStyle(1);
}

void LwRichEditWnd::orderList()
{
    emit sigTextStyle(2);
}

// Works as a switch on the list at the cursor: the button of the present kind removes the list,
// the other one converts it. In a numbered list, 2 takes the numbers away and 1 turns them into
// bullets. A list of another style, such as round bullets, is left as it is.
void LwRichEditWnd::textStyle(int styleIndex)
{
    const QTextList* list = textEdit->textCursor().currentList();
    const QTextListFormat::Style current = list ? list->format().style() : QTextListFormat::ListStyleUndefined;
    // removeList leaves a list of undefined style behind, so that case has to count as no list;
    // otherwise the buttons would do nothing on such a paragraph.
    if (!list || current == QTextListFormat::ListStyleUndefined)
        createList(styleIndex);
    else if (current == QTextListFormat::ListSquare)
        styleIndex == 1 ? removeList() : createList(2);
    else if (current == QTextListFormat::ListDecimal)
        styleIndex == 1 ? createList(1) : removeList();
}

void LwRichEditWnd::createList(int styleIndex)
{
    QTextCursor cursor = textEdit->textCursor();
    // The edit block joins both changes into a single undo step.
    cursor.beginEditBlock();
    const QTextBlockFormat block = cursor.blockFormat();
    QTextListFormat list;
    // The list's indent is taken from the paragraph, whose own indent stays unchanged. With a
    // paragraph indent of 0 the list gets 1, and converting bullets to numbers gives 1 again
    // instead of moving further in.
    list.setIndent(block.indent() + 1);
    list.setStyle(styleIndex == 2 ? QTextListFormat::ListDecimal : QTextListFormat::ListSquare);
    // Gives all selected paragraphs the format of the one at the cursor before they join the new
    // list.
    cursor.setBlockFormat(block);
    cursor.createList(list);
    cursor.endEditBlock();
}

// The paragraph is not detached from its list but moved to a new one with an undefined style,
// which textStyle treats as plain text. As in createList, the edit block makes it one undo step.
void LwRichEditWnd::removeList()
{
    QTextCursor cursor = textEdit->textCursor();
    cursor.beginEditBlock();
    const QTextBlockFormat block = cursor.blockFormat();
    QTextListFormat list;
    list.setIndent(block.indent() - 1);
    list.setStyle(QTextListFormat::ListStyleUndefined);
    cursor.setBlockFormat(block);
    cursor.createList(list);
    cursor.endEditBlock();
}
