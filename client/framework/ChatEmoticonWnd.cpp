/*
 * Builds the picker from a window description and fills its lists with emoticon grids. Each page
 * forwards its grid's click as emoSelected, and the tab buttons switch the stacked pages. Bit 0 of
 * the mode decides whether the second page is filled and its tab shown.
 */
#include "client/framework/ChatEmoticonWnd.h"

#include "client/framework/FaceGridView.h"
#include "client/framework/FaceListDelegate.h"
#include "richcore/rich/RichCore.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QListWidget>
#include <QStackedWidget>

#include <cstdlib>

namespace {

const QSize kClassicCell(31, 31);
const QSize kOtherCell(48, 48);
const int kGridHeight = 249;
const int kRowHeight = 250;

} // namespace

ChatEmoticonWnd::ChatEmoticonWnd(int mode) : BaseWnd(nullptr), m_mode(mode)
{
    loadDescription(QStringLiteral(":/wnd/facemgr.xml"), true);
    setResizable(false);
    setObjectName(QStringLiteral("facePanel"));

    // Found by object name in the loaded description; a missing one is null, hence the check
    // before each use.
    m_faceStacked = findChild<QStackedWidget*>(QStringLiteral("faceStacked"));
    m_listClassic = findChild<QListWidget*>(QStringLiteral("listClassic"));
    m_listOther = findChild<QListWidget*>(QStringLiteral("listOther"));
    m_tabGroup = findChild<QButtonGroup*>(QStringLiteral("tabGroup"));
    if (!(m_mode & 1) && m_tabGroup && m_tabGroup->buttons().size() > 1)
        m_tabGroup->buttons().at(1)->hide();
    if (m_listClassic)
        fillPage(m_listClassic, RichCore::getClassicPtr(), RichCore::getClassicCount(), kClassicCell);
    if ((m_mode & 1) && m_listOther)
        fillPage(m_listOther, RichCore::getOtherPtr(), RichCore::getOtherCount(), kOtherCell);
}

ChatEmoticonWnd::~ChatEmoticonWnd() = default;

void ChatEmoticonWnd::fillPage(QListWidget* list, const EMOSTRUCT* faces, int count, const QSize& cell)
{
    list->setItemDelegate(new FaceListDelegate(list));
    // The whole page is a single list row with the grid as its widget, and the list takes
    // ownership of that widget.
    auto* item = new QListWidgetItem(list);
    auto* view = new FaceGridView;
    view->setFixedSize(list->width(), kGridHeight);
    view->setFaces(faces, count, cell);
    list->setItemWidget(item, view);
    // The row does not take its height from the widget, so it is set here, one pixel more than the
    // grid's.
    item->setSizeHint(QSize(0, kRowHeight));
    connect(view, &FaceGridView::clicked, this, &ChatEmoticonWnd::emoSelected);
}

void ChatEmoticonWnd::on_tabGroup_buttonPressed(int id)
{
    if (QAbstractButton* button = m_tabGroup ? m_tabGroup->button(id) : nullptr)
        button->setChecked(true);
    if (m_faceStacked)
        m_faceStacked->setCurrentIndex(std::abs(id + 2));
}

void ChatEmoticonWnd::reject()
{
    // Calls QDialog's version directly, not BaseWnd's.
    QDialog::reject();
}
