/*
 * Wraps a frameless Qt line edit as a separate top-level window, placed in screen coordinates and
 * styled to match the skin. Text passes in and out as UTF-8. A QApplication must exist before one
 * is constructed.
 */
#include "setup/installer/PathBox.h"

#include "setup/dx/dxSkin.h"

#include <QFont>
#include <QLineEdit>

PathBox::PathBox(int x, int y, const std::string& text) : m_edit(std::make_unique<QLineEdit>())
{
    m_edit->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    m_edit->setFrame(false);
    m_edit->setStyleSheet("QLineEdit { background: #ffffff; color: #333333; }");
    const dxFont& font = dxSkin::Instance().LargeFont();
    QFont qfont(QString::fromStdString(font.face));
    // The skin gives its font height in pixels, so a point size would scale differently with the
    // screen's resolution.
    qfont.setPixelSize(font.height);
    m_edit->setFont(qfont);
    m_edit->setGeometry(x, y, kWidth, kHeight);
    SetText(text);
}

// Defined here because unique_ptr needs the complete QLineEdit type to delete it, and the header
// only declares it.
PathBox::~PathBox() = default;

void PathBox::Move(int x, int y)
{
    m_edit->move(x, y);
}

void PathBox::Show(bool show)
{
    m_edit->setVisible(show);
}

bool PathBox::IsVisible() const
{
    return m_edit->isVisible();
}

std::string PathBox::Text() const
{
    return m_edit->text().toStdString();
}

void PathBox::SetText(const std::string& text)
{
    m_edit->setText(QString::fromStdString(text));
}
