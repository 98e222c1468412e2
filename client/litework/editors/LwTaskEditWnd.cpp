// The task editor's window: form, tool bar and character and list formatting.
#include "client/litework/editors/LwTaskEditWnd.h"

#include "client/app/GlobalHotKey.h"
#include "client/framework/CFontColorBtn.h"
#include "client/framework/WidgetHelpers.h"
#include "client/litework/editors/LwTextEdit.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTextList>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

LwTaskEditWnd* g_instance = nullptr;

const int kBodyPosition = 4;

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

LwTaskEditWnd* LwTaskEditWnd::instance(bool create)
{
    if (!g_instance && create)
        g_instance = new LwTaskEditWnd(nullptr);
    return g_instance;
}

LwTaskEditWnd::LwTaskEditWnd(QWidget* parent) : LwEditWnd(parent)
{
    loadEditor(QStringLiteral(":/wnd/LiteWork/LwTaskEditWnd.xml"));
    titleEdit = findChild<QLineEdit*>(QStringLiteral("title"));
    titleEdit->setFixedHeight(30);
    titleEdit->setMaxLength(140);
    titleEdit->setStyleSheet(QStringLiteral("background-color:rgba(255,255,255,255)"));
    dateTimeEdit = findChild<QDateTimeEdit*>(QStringLiteral("dateTimeEdit"));
    dateTimeEdit->setStyleSheet(QStringLiteral("background-color:rgba(175,238,238,255)"));
    dateTimeEdit->setDateTime(QDateTime(QDate::currentDate().addDays(7), QTime(23, 59, 59, 0)));
    remindCombo = findChild<QComboBox*>(QStringLiteral("comboBox"));
    remindCombo->addItems({tr("提前1天"), tr("提前2天"), tr("提前1周")});
    remindCombo->setStyleSheet(QStringLiteral("background-color:rgba(255,255,255,255)"));
    setupActions();
    setupToolBar();
    setupTextEdit();

    if (auto* edit = findChild<QPushButton*>(QStringLiteral("EditRole")))
        connect(edit, &QPushButton::clicked, this, &LwTaskEditWnd::on_btnEditRole_clicked);
    if (auto* send = findChild<QPushButton*>(QStringLiteral("Send")))
        connect(send, &QPushButton::clicked, this, &LwTaskEditWnd::on_btnSend_clicked);
    connect(this, &LwTaskEditWnd::sigTextStyle, this, &LwTaskEditWnd::textStyle);
    connect(GlobalHotKey::instance(true), &GlobalHotKey::screenShotCompleted, this,
            &LwTaskEditWnd::slotScreenShotCompleted);
}

LwTaskEditWnd::~LwTaskEditWnd()
{
    if (g_instance == this)
        g_instance = nullptr;
}

void LwTaskEditWnd::setupActions()
{
    emotionAct = toolAction(this, tr("添加表情"));
    connect(emotionAct, &QAction::triggered, this, &LwTaskEditWnd::insertEmotion);
    pictureAct = toolAction(this, tr("添加图片"));
    connect(pictureAct, &QAction::triggered, this, &LwTaskEditWnd::insertPicture);
    cutAct = toolAction(this, tr("剪切"));
    connect(cutAct, &QAction::triggered, this, &LwTaskEditWnd::slotCutScreen);
    attachmentAct = toolAction(this, tr("增加附件"));
    connect(attachmentAct, &QAction::triggered, this, &LwTaskEditWnd::attachment);

    colorButton = new CFontColorBtn(this);
    colorButton->setObjectName(QStringLiteral("bulletinEditColorButton"));
    const QString hover = QStringLiteral(":/images/BulletinEdit/font_color_hover.png");
    colorButton->setIconPaths(QStringLiteral(":/images/BulletinEdit/font_color_normal.png"), hover, hover);
    connect(colorButton, &CFontColorBtn::sigColorChanged, this, &LwTaskEditWnd::textColor);

    boldAct = styleAction(this, QStringLiteral(":/images/BulletinEdit/bold.png"), tr("加粗"));
    QFont bold;
    bold.setBold(true);
    boldAct->setFont(bold);
    connect(boldAct, &QAction::triggered, this, &LwTaskEditWnd::textBold);
    italicAct = styleAction(this, QStringLiteral(":/images/BulletinEdit/italic.png"), tr("斜体"));
    QFont italic;
    italic.setItalic(true);
    italicAct->setFont(italic);
    connect(italicAct, &QAction::triggered, this, &LwTaskEditWnd::textItalic);
    underlineAct = styleAction(this, QStringLiteral(":/images/BulletinEdit/under_line.png"), tr("下划线"));
    QFont underline;
    underline.setUnderline(true);
    underlineAct->setFont(underline);
    connect(underlineAct, &QAction::triggered, this, &LwTaskEditWnd::textUnderLine);
    bulletListAct = styleAction(this, QStringLiteral(":/images/BulletinEdit/bulletin_list.png"), tr("项目符号"));
    connect(bulletListAct, &QAction::triggered, this, &LwTaskEditWnd::bulletinList);
    orderListAct = styleAction(this, QStringLiteral(":/images/BulletinEdit/order_list.png"), tr("项目编号"));
    connect(orderListAct, &QAction::triggered, this, &LwTaskEditWnd::orderList);
}

void LwTaskEditWnd::setupToolBar()
{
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
        if (QWidget* button = toolBar->widgetForAction(entry.first))
            button->setObjectName(QLatin1String(entry.second));
    }
    toolBar->addSeparator();
    fontCombo = new QFontComboBox(toolBar);
    fontCombo->setObjectName(QStringLiteral("bulletinEditFontComboBox"));
    fontCombo->setFixedWidth(100);
    fontCombo->setToolTip(tr("字体"));
    toolBar->addWidget(fontCombo);
    connect(fontCombo, &QComboBox::textActivated, this, &LwTaskEditWnd::textFamily);
    sizeCombo = new QComboBox(toolBar);
    sizeCombo->setObjectName(QStringLiteral("bulletinEditFontSizeComboBox"));
    fillFontSizes();
    sizeCombo->setToolTip(tr("字号"));
    toolBar->addWidget(sizeCombo);
    toolBar->addSeparator();
    toolBar->addWidget(colorButton);
    for (QAction* style : {boldAct, italicAct, underlineAct}) {
        style->setCheckable(true);
        toolBar->addAction(style);
    }
    toolBar->addAction(bulletListAct);
    toolBar->addAction(orderListAct);
    if (auto* row = findChild<QHBoxLayout*>(QStringLiteral("layout_Tool")))
        row->addWidget(toolBar);
}

void LwTaskEditWnd::fillFontSizes()
{
    for (int size : QFontDatabase::standardSizes())
        sizeCombo->addItem(QString::number(size));
    connect(sizeCombo, &QComboBox::textActivated, this, &LwTaskEditWnd::textSize);
    sizeCombo->setCurrentIndex(sizeCombo->findText(QString::number(QApplication::font().pointSize())));
}

void LwTaskEditWnd::setupTextEdit()
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(8, 4, 8, 0);
    textEdit = new LwTextEdit(this);
    textEdit->setObjectName(QStringLiteral("LwTextEdit"));
    textEdit->setAcceptDrops(true);
    textEdit->handleSendKeys = false;
    textEdit->scaleImages = true;
    textEdit->rebuildPastedHtml = true;
    textEdit->installEventFilter(this);
    row->addWidget(textEdit);
    formLayout()->insertLayout(kBodyPosition, row);
    textEdit->setFont(makeFont(QStringLiteral("微软雅黑"), 10));
    connect(textEdit, &QTextEdit::currentCharFormatChanged, this, &LwTaskEditWnd::currentCharFormatChanged);
    connect(textEdit, &ChatTextEdit::viewImage, this, &LwTaskEditWnd::slotViewImage);
}

void LwTaskEditWnd::mergeFormatOnWordOrSelection(const QTextCharFormat& format)
{
    QTextCursor cursor = textEdit->textCursor();
    cursor.mergeCharFormat(format);
    textEdit->mergeCurrentCharFormat(format);
}

void LwTaskEditWnd::textColor(const QColor& c)
{
    QTextCharFormat format;
    format.setForeground(QBrush(c, Qt::SolidPattern));
    mergeFormatOnWordOrSelection(format);
}

void LwTaskEditWnd::textBold()
{
    QTextCharFormat format;
    format.setFontWeight(boldAct->isChecked() ? QFont::Bold : QFont::Normal);
    mergeFormatOnWordOrSelection(format);
}

void LwTaskEditWnd::textItalic()
{
    QTextCharFormat format;
    format.setFontItalic(italicAct->isChecked());
    mergeFormatOnWordOrSelection(format);
}

void LwTaskEditWnd::textUnderLine()
{
    QTextCharFormat format;
    format.setFontUnderline(underlineAct->isChecked());
    mergeFormatOnWordOrSelection(format);
}

void LwTaskEditWnd::textFamily(const QString& f)
{
    QTextCharFormat format;
    format.setFontFamily(f);
    mergeFormatOnWordOrSelection(format);
}

void LwTaskEditWnd::textSize(const QString& p)
{
    const qreal points = p.toDouble();
    if (points <= 0)
        return;
    QTextCharFormat format;
    format.setFontPointSize(points);
    mergeFormatOnWordOrSelection(format);
}

void LwTaskEditWnd::currentCharFormatChanged(const QTextCharFormat& format)
{
    fontChanged(format.font());
}

void LwTaskEditWnd::fontChanged(const QFont& font)
{
    fontCombo->setCurrentIndex(fontCombo->findText(QFontInfo(font).family()));
    sizeCombo->setCurrentIndex(sizeCombo->findText(QString::number(font.pointSize())));
    boldAct->setChecked(font.bold());
    italicAct->setChecked(font.italic());
    underlineAct->setChecked(font.underline());
}

void LwTaskEditWnd::bulletinList()
{
    emit sigTextStyle(1);
}

void LwTaskEditWnd::orderList()
{
    emit sigTextStyle(2);
}

void LwTaskEditWnd::textStyle(int styleIndex)
{
    const QTextList* list = textEdit->textCursor().currentList();
    const QTextListFormat::Style current = list ? list->format().style() : QTextListFormat::ListStyleUndefined;
    if (!list || current == QTextListFormat::ListStyleUndefined)
        createList(styleIndex);
    else if (current == QTextListFormat::ListSquare)
        styleIndex == 1 ? removeList() : createList(2);
    else if (current == QTextListFormat::ListDecimal)
        styleIndex == 1 ? createList(1) : removeList();
}

void LwTaskEditWnd::createList(int styleIndex)
{
    QTextCursor cursor = textEdit->textCursor();
    cursor.beginEditBlock();
    const QTextBlockFormat block = cursor.blockFormat();
    QTextListFormat list;
    list.setIndent(block.indent() + 1);
    list.setStyle(styleIndex == 2 ? QTextListFormat::ListDecimal : QTextListFormat::ListSquare);
    cursor.setBlockFormat(block);
    cursor.createList(list);
    cursor.endEditBlock();
}

void LwTaskEditWnd::removeList()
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
