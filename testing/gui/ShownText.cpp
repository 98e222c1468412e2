#include "testing/gui/ShownText.h"

#include "client/framework/OutsideTextDocument.h"
#include "testing/gui/PaintRecorder.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractListModel>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QUrl>
#include <QVariant>

namespace ovtest {

namespace {

// Reads HTML as Qt's text controls do, but loads nothing it names.
class NoLoadDocument : public QTextDocument {
protected:
    QVariant loadResource(int, const QUrl&) override { return QVariant(); }
};

} // namespace

bool rendersAsHtml(const QString& text, Qt::TextFormat format)
{
    return format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text));
}

QString shownText(const QString& text, Qt::TextFormat format)
{
    if (!rendersAsHtml(text, format))
        return text;
    NoLoadDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

QString shownText(const QLabel* label)
{
    return label ? shownText(label->text(), label->textFormat()) : QString();
}

QString shownToolTip(const QWidget* widget)
{
    return widget ? shownText(widget->toolTip(), Qt::AutoText) : QString();
}

} // namespace ovtest

namespace ovtest {

namespace {

// What the view's delegate paints for the row, on a row wide enough to
// elide nothing.
void addPaintedTexts(const QAbstractItemView* view, const QModelIndex& index, QStringList& texts)
{
    QAbstractItemDelegate* delegate = view->itemDelegate(index);
    if (!delegate)
        return;
    QStyleOptionViewItem option;
    option.initFrom(view);
    option.widget = view;
    option.rect = QRect(0, 0, 2000, qMax(30, delegate->sizeHint(option, index).height()));
    PaintRecorder recorder(option.rect.size());
    {
        QPainter painter(&recorder);
        delegate->paint(&painter, option, index);
    }
    QString row;
    for (const PaintRecorder::Text& text : recorder.texts()) {
        texts << text.text;
        row += text.text;
    }
    // A text wrapped over lines is painted line by line: whole as well.
    if (recorder.texts().size() > 1)
        texts << row;
}

// Trees are walked a few levels deep; a list model may count rows under any index.
void addViewTexts(const QAbstractItemView* view, const QModelIndex& parent, QStringList& texts, int depth = 0)
{
    const QAbstractItemModel* model = view->model();
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        addPaintedTexts(view, index, texts);
        const QVariant tip = index.data(Qt::ToolTipRole);
        if (tip.userType() == QMetaType::QString)
            texts << shownText(tip.toString(), Qt::AutoText);
        if (depth < 8 && !qobject_cast<const QAbstractListModel*>(model))
            addViewTexts(view, index, texts, depth + 1);
    }
}

bool hasPicture(const QTextDocument& document)
{
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                return true;
    return false;
}

// Names of the document's pictures that it does not hold.
QStringList foreignPictures(OutsideTextDocument& document)
{
    QStringList names;
    const QStringList folders = OutsideTextDocument::pictureFolders();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (!format.isImageFormat())
                continue;
            const QString name = format.toImageFormat().name();
            if (name.isEmpty())
                continue; // names no file
            // Pictures the view added itself are resources of the document.
            if (OutsideTextDocument::servedPath(QUrl(name), folders).isEmpty() &&
                !document.holdsPicture(QUrl(name)))
                names << name;
        }
    return names;
}

} // namespace

QStringList shownTexts(const QWidget* window)
{
    QStringList texts{window->windowTitle(), shownToolTip(window)};
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    for (const QWidget* widget : widgets) {
        texts << shownToolTip(widget);
        if (auto* label = qobject_cast<const QLabel*>(widget))
            texts << shownText(label);
        else if (auto* button = qobject_cast<const QAbstractButton*>(widget))
            texts << button->text();
        else if (auto* edit = qobject_cast<const QLineEdit*>(widget))
            texts << edit->text();
        else if (auto* document = qobject_cast<const QTextEdit*>(widget))
            texts << document->document()->toPlainText();
        else if (auto* view = qobject_cast<const QAbstractItemView*>(widget))
            if (view->model())
                addViewTexts(view, view->rootIndex(), texts);
    }
    return texts;
}

bool showsLiterally(const QWidget* window, const QString& text)
{
    for (const QString& shown : shownTexts(window))
        if (shown.contains(text))
            return true;
    return false;
}

QStringList outsideTextFaults(const QWidget* window, const QString& text)
{
    QStringList faults;
    QList<const QWidget*> widgets{window};
    for (const QWidget* child : window->findChildren<QWidget*>())
        widgets << child;
    for (const QWidget* widget : widgets) {
        const QString name =
            widget->objectName() + QLatin1Char('(') + widget->metaObject()->className() + ')';
        if (widget->toolTip().contains(text) && !shownToolTip(widget).contains(text))
            faults << name + QStringLiteral(": tool tip renders the text");
        if (auto* label = qobject_cast<const QLabel*>(widget)) {
            if (label->text().contains(text) && !shownText(label).contains(text))
                faults << name + QStringLiteral(": label renders the text");
            if (rendersAsHtml(label->text(), label->textFormat())) {
                NoLoadDocument rendered;
                rendered.setHtml(label->text());
                if (hasPicture(rendered))
                    faults << name + QStringLiteral(": label renders a picture");
            }
        }
        if (auto* edit = qobject_cast<const QTextEdit*>(widget)) {
            // Asking Qt's own loader about a name would open it: only ours is asked.
            auto* document = qobject_cast<OutsideTextDocument*>(edit->document());
            // A plain-text edit holds no HTML to load from.
            if (!document) {
                if (edit->acceptRichText() || hasPicture(*edit->document()))
                    faults << name + QStringLiteral(": document loads what it names");
                continue;
            }
            // A view shows an empty picture for a name it does not serve; an
            // input would send the file.
            if (edit->isReadOnly())
                continue;
            for (const QString& picture : foreignPictures(*document))
                faults << name + QStringLiteral(": picture ") + picture;
        }
    }
    return faults;
}

} // namespace ovtest
