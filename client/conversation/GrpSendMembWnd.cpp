/*
 * Paints who a mass message goes to: a label with the number of recipients, then as many names as
 * fit. The list comes from the caller or, for a group without a list, from the organisation and
 * user managers. The setters only store their value and request a repaint; label and elided names
 * are worked out again at each paint, so no cached text can go stale.
 */
#include "client/conversation/GrpSendMembWnd.h"

#include "client/app/QtOrvanClient.h"
#include "client/app/User.h"
#include "client/framework/WidgetHelpers.h"
#include "core/client/OrganizationMngr.h"
#include "core/client/UserMngr.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStringList>

namespace {

const int kBaseline = 25;
const QColor kLabelColour(0x34, 0x92, 0xec);
const QColor kNamesColour(0x66, 0x66, 0x66);

// Measuring and painting both take their font from here; with two different fonts the names would
// be cut at the wrong place.
QFont stripFont()
{
    return makeFont(QStringLiteral("微软雅黑"), 10);
}

} // namespace

GrpSendMembWnd::GrpSendMembWnd(uint32_t groupId, const RecipientList& recipients)
    : m_recipients(recipients), m_groupId(groupId)
{
    setFixedHeight(40);
    // A given list wins over the group. With group id 0 an empty list stays empty.
    if (m_groupId != 0 && m_recipients.empty())
        loadGroup();
}

GrpSendMembWnd::~GrpSendMembWnd() = default;

void GrpSendMembWnd::loadGroup()
{
    QtOrvanClient* client = QtOrvanClient::instance();
    const User* user = User::instance(false);
    const uint32_t me = user ? user->uid : 0;
    for (unsigned uid : client->OrgMngr()->GetAllMembersOfGroup(m_groupId)) {
        if (uid == me)
            continue;
        const std::string name = client->UsrMngr()->GetUserNameFromDB(uid);
        // GrpSendMsgWnd sends to this same list, so a member skipped here gets no message either.
        if (!name.empty())
            m_recipients.emplace_back(uid, name);
    }
}

void GrpSendMembWnd::setRecipients(const RecipientList& recipients)
{
    m_recipients = recipients;
    update();
}

void GrpSendMembWnd::setTextWidth(int width)
{
    m_textWidth = width;
    update();
}

QString GrpSendMembWnd::label() const
{
    return QObject::tr("群发给%1人：").arg(m_recipients.size());
}

QString GrpSendMembWnd::shownNames() const
{
    QStringList names;
    for (const auto& recipient : m_recipients)
        names << QString::fromStdString(recipient.second);
    const QFontMetrics metrics(stripFont());
    // With a text width of 500 and a label 90 wide, 400 is left for the names. Before setTextWidth
    // is called the width is 0 and the result negative, which qMax turns into 0.
    const int room = m_textWidth - metrics.horizontalAdvance(label()) - 10;
    return metrics.elidedText(names.join(QObject::tr("、")), Qt::ElideRight, qMax(0, room));
}

void GrpSendMembWnd::paintEvent(QPaintEvent*)
{
    // Without recipients not even the label is drawn.
    if (m_recipients.empty())
        return;
    QPainter painter(this);
    const QFont font = stripFont();
    painter.setFont(font);
    const QString caption = label();
    painter.setPen(kLabelColour);
    painter.drawText(QPoint(0, kBaseline), caption);
    painter.setPen(kNamesColour);
    // The names start where the label ends, so their position moves with the number of digits in
    // the count.
    painter.drawText(QPoint(QFontMetrics(font).horizontalAdvance(caption), kBaseline), shownNames());
}
