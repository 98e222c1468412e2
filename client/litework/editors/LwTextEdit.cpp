/*
 * Sends pictures inserted by path through the base editor's fitting insert with a fixed bounding
 * box.
 */
#include "client/litework/editors/LwTextEdit.h"

#include <QSize>

namespace {

const QSize kPictureBox(300, 300);

} // namespace

LwTextEdit::LwTextEdit(QWidget* parent) : ChatTextEdit(parent) {}

LwTextEdit::~LwTextEdit() = default;

void LwTextEdit::insertImage(const QString& path)
{
    insertImageFitting(path, kPictureBox);
}
