/*
 * Builds one caption-and-value row for a member. The constructor creates, by kind, a rich-text
 * link label, a read-only line edit or neither, and then fills it from the member record, so
 * m_valueLabel exists only for Email and m_valueEdit is null for Email and Notice. The e-mail row
 * rebuilds its link in showEmail at each resize, and a click comes back through emailClicked to
 * the shell handler.
 */
#include "client/contacts/ItemWidget.h"

#include "client/contacts/ContactsCore_p.h"
#include "client/contacts/MailLink.h"
#include "client/framework/PlainText.h"
#include "client/framework/ShellHandler.h"
#include "core/db/DirectoryRecords.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

ItemWidget::ItemWidget(int kind, const Orvan::MemberInfo& member, int height, int leftMargin, QWidget* parent)
    : QWidget(parent), m_kind(kind)
{
    setFixedHeight(height);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(leftMargin, 0, 0, 0);
    layout->setSpacing(0);
    m_caption = new QLabel(this);
    layout->addWidget(m_caption);
    if (kind == Notice) {
        m_caption->setText(tr("TA还没有设置组织信息..."));
    } else if (kind == Email) {
        m_valueLabel = new QLabel(this);
        m_valueLabel->setFixedHeight(height - 2);
        // A narrow row shows the address elided instead of growing past its parent.
        m_valueLabel->setMinimumWidth(1);
        connect(m_valueLabel, &QLabel::linkActivated, this, &ItemWidget::emailClicked);
        layout->addWidget(m_valueLabel);
    } else {
        m_valueEdit = new QLineEdit(this);
        // Read-only, yet the text can still be selected and copied.
        m_valueEdit->setReadOnly(true);
        m_valueEdit->setTextMargins(-3, 0, 0, 2);
        m_valueEdit->setFixedHeight(height - 2);
        // Transparent too: the rows lie on the card's grey page.
        m_valueEdit->setStyleSheet(
            "border-style: none;border-image: url();color:black;background: transparent;");
        layout->addWidget(m_valueEdit);
    }
    layout->addStretch();
    switch (kind) {
    case Name:
        setValue(tr("组织姓名："), contacts::qs(member.name));
        break;
    case Position:
        setValue(tr("职务："), contacts::qs(member.position));
        break;
    case Telephone:
        setValue(tr("电话："), contacts::qs(member.telephone));
        break;
    case Email: {
        m_caption->setText(tr("邮箱："));
        m_email = contacts::qs(member.email);
        m_valueLabel->setCursor(Qt::PointingHandCursor);
        m_valueLabel->setTextFormat(Qt::RichText);
        setPlainToolTip(m_valueLabel, m_email);
        showEmail();
        break;
    }
    case Notice:
        break;
    default: {
        // Undoes customKind: kind 4 gives index 0, kind 8 gives 4 and kind 10 gives 5.
        const int index = customIndex(kind);
        // A kind without a matching field leaves the row empty. The negative test comes first
        // because the cast would turn a negative index into a huge one.
        if (index < 0 || size_t(index) >= member.custom_data.size())
            break;
        const auto& field = member.custom_data[size_t(index)];
        // The colon is added after the cut to 70 pixels, so a long field name cannot push it out.
        const QString name =
            m_caption->fontMetrics().elidedText(contacts::qs(field.first), Qt::ElideRight, 70) + tr("：");
        setPlainText(m_caption, name);
        setPlainToolTip(m_caption, name);
        const QString value = contacts::qs(field.second);
        m_valueEdit->setFixedWidth(std::min(222, m_valueEdit->fontMetrics().horizontalAdvance(value)));
        m_valueEdit->setText(value);
        setPlainToolTip(m_valueEdit, value);
        // setText leaves the cursor at the end, which would show the tail of a long value;
        // position 0 shows its beginning.
        m_valueEdit->setCursorPosition(0);
        break;
    }
    }
    m_caption->setStyleSheet("color:black;");
}

// Needs m_valueEdit, so it serves only kinds that are given a line edit.
void ItemWidget::setValue(const QString& caption, const QString& value)
{
    setPlainText(m_caption, caption);
    m_valueEdit->setText(value);
    setPlainToolTip(m_valueEdit, value);
    m_valueEdit->setCursorPosition(0);
}

void ItemWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_valueLabel)
        showEmail();
}

void ItemWidget::showEmail()
{
    // The room runs from the label's left edge to the row's right edge: a row 200 wide with the
    // label at 60 leaves 140. Without any room the whole address is set.
    const int room = width() - m_valueLabel->x();
    const QString shown =
        room > 0 ? m_valueLabel->fontMetrics().elidedText(m_email, Qt::ElideRight, room) : m_email;
    // The address is escaped: it comes from the directory and is shown as HTML.
    m_valueLabel->setText(
        tr("<a href=\"%1\" style=\"text-decoration: underline; color:#0000ff;\">").arg(mailHtml(m_email)) +
        mailHtml(shown) + "</a>");
}

// The link is the anchor's href, hence the whole address even where the row shows it elided. An
// address that mailtoUrl refuses opens nothing.
void ItemWidget::emailClicked(const QString& link)
{
    if (link.isEmpty())
        return;
    const QUrl url = mailtoUrl(link);
    if (!url.isEmpty())
        shellHandler().openUrl(url);
}
