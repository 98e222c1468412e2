#include "client/framework/FontFamilyBox.h"

#include <QFontComboBox>
#include <QFontInfo>
#include <QLineEdit>

namespace {

QString programFamily()
{
    return QStringLiteral("微软雅黑");
}

// The family the program's name resolves to, when that is another name.
QString resolvedProgramFamily()
{
    const QString resolved = QFontInfo(QFont(programFamily())).family();
    return resolved == programFamily() ? QString() : resolved;
}

// An editable box shows the end of a long name unless told otherwise.
void showFromStart(QFontComboBox* box)
{
    if (QLineEdit* edit = box->lineEdit())
        edit->setCursorPosition(0);
}

} // namespace

void nameProgramFamily(QFontComboBox* box)
{
    const QString resolved = resolvedProgramFamily();
    const int at = resolved.isEmpty() ? -1 : box->findText(resolved);
    if (at < 0)
        return;
    box->setItemText(at, programFamily());
    showFromStart(box);
}

void showFontFamily(QFontComboBox* box, const QFont& font)
{
    const QString family = QFontInfo(font).family();
    int at = box->findText(family);
    if (at < 0 && !family.isEmpty() && family == resolvedProgramFamily())
        at = box->findText(programFamily());
    box->setCurrentIndex(at);
    showFromStart(box);
}
