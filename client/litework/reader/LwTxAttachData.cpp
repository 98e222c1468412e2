/*
 * Shows one attachment line and keeps it in step with its transfer. refreshFileInfo takes the
 * stored record, after which slotFileTransfer admits reports for that record's transfer id; both
 * go through setFileState, which picks the links and asks for a repaint. paintBlock lays out icon,
 * state and links from left to right, so the links move with whatever the state draws before them.
 */
#include "client/litework/reader/LwTxAttachData.h"

#include "client/app/QtOrvanClient.h"
#include "client/chat/TxBlockKinds.h"
#include "client/framework/TextFormat.h"
#include "client/litework/reader/LwTxPaint_p.h"
#include "core/filetransfer/FileMngr.h"

#include <QFontMetrics>
#include <QPainter>
#include <QWidget>

namespace {

const int kAttachPicture = 65;
const int kDonePicture = 3;
const int kFailedPicture = 5;

} // namespace

LwTxAttachData::LwTxAttachData(QObject* owner) : TxObjectData(TxWorkAttachBlock, owner)
{
    buttons.push_back(std::make_unique<TxButton>());
    buttons.push_back(std::make_unique<TxButton>());
}

LwTxAttachData::~LwTxAttachData() = default;

void LwTxAttachData::refreshFileInfo(const Orvan::FileInfo& attachment)
{
    FileMngr* files = QtOrvanClient::instance()->FTMngr();
    m_file = files ? files->getFileInfoByTransid(attachment.trans_id) : Orvan::FileInfo();
    setFileState(m_file.finished);
}

void LwTxAttachData::setLinks(int first, const QString& firstCaption, int second,
                              const QString& secondCaption)
{
    buttons[0]->id = first;
    buttons[0]->caption = firstCaption;
    buttons[1]->id = second;
    if (second > 0)
        buttons[1]->caption = secondCaption;
}

void LwTxAttachData::setFileState(int newState)
{
    // m_state starts at -1, so the first real state, 0 included, gets past this test and sets its
    // links.
    if (newState == m_state)
        return;
    m_state = newState;
    switch (newState) {
    case 0:
        setLinks(DownloadId, tr("下载"), SaveAsId, tr("另存为"));
        break;
    case 1:
        setLinks(OpenId, tr("打开"), OpenFolderId, tr("打开文件夹"));
        break;
    case 21:
        setLinks(CancelId, tr("取消"), 0, QString());
        break;
    case 22:
    case 23:
        setLinks(DownloadAgainId, tr("重新下载"), SaveAsId, tr("另存为"));
        break;
    // An unlisted state is stored and repainted but keeps the links of the state before it.
    default:
        break;
    }
    repaintOwner();
}

void LwTxAttachData::setProgress(int value)
{
    m_percent = value;
    repaintOwner();
}

void LwTxAttachData::repaintOwner()
{
    if (auto* widget = qobject_cast<QWidget*>(view))
        widget->update();
}

void LwTxAttachData::slotFileTransfer(Orvan::FileInfo fileInfo, Orvan::FileInfoExt fileInfoExt)
{
    if (fileInfo.trans_id != m_file.trans_id)
        return;
    switch (fileInfo.finished) {
    case 1:
        m_file.file_name = fileInfo.file_name;
        m_file.file_path = fileInfo.file_path;
        setFileState(1);
        setProgress(static_cast<int>(fileInfoExt.percent));
        break;
    case 21:
        setFileState(21);
        // setFileState does nothing on a second report of state 21, so it is this call that
        // repaints for each new percentage.
        setProgress(static_cast<int>(fileInfoExt.percent));
        break;
    case 22:
    case 23:
        setFileState(fileInfo.finished);
        break;
    default:
        break;
    }
}

// Returns where the links may begin: 21 pixels on after a mark, the text's width plus 10 after a
// text, x itself if the mark's picture is missing.
int LwTxAttachData::paintState(QPainter* painter, int x, int top)
{
    int mark = 0;
    if (m_state == 1)
        mark = kDonePicture;
    else if (m_state == 22 || m_state == 23)
        mark = kFailedPicture;
    if (mark != 0) {
        const QImage picture = lwtx::statusImage(mark);
        if (picture.isNull())
            return x;
        painter->drawImage(QRect(x, top + 3, 16, 16), picture);
        return x + 21;
    }
    QString text;
    if (m_state == 21) {
        text = QStringLiteral("(%1%)").arg(m_percent);
    } else {
        // A negative size is shown as 0, since the cast to unsigned would turn it into a huge
        // number.
        char size[32] = {};
        formatByteSize(static_cast<uint64_t>(qMax<int64_t>(m_file.file_size, 0)), size, sizeof size);
        text = QStringLiteral("(%1)").arg(QString::fromUtf8(size));
    }
    painter->drawText(x, top + 16, text);
    return x + painter->fontMetrics().horizontalAdvance(text) + 10;
}

void LwTxAttachData::paintBlock(QPainter* painter, const QRect& rect, const QTextBlock&, int scrolled)
{
    int x = rect.left() + xOffset;
    const int top = rect.top();
    const QImage attach = lwtx::statusImage(kAttachPicture);
    if (!attach.isNull()) {
        painter->drawImage(QRect(x, top + 3, 12, 14), attach);
        x += 17;
    }
    painter->setFont(lwtx::blockFont(9));
    painter->setPen(Qt::blue);
    // Skips a fixed column for the file name, so the state starts at the same x whatever the
    // name's length: left + 17 + 305 = left + 322 with the icon and xOffset 0.
    x += 305;
    x = paintState(painter, x, top);

    const QFontMetrics links(lwtx::blockFont(8));
    const QSize first = links.boundingRect(QRect(), Qt::TextSingleLine, buttons[0]->caption).size();
    const QSize second = links.boundingRect(QRect(), Qt::TextSingleLine, buttons[1]->caption).size();
    // In state 1 with both pictures the first link starts at left + 322 + 21 = left + 343. A
    // caption 24 wide gives a rectangle 29 wide whose right() is left + 371, so the second link
    // starts at left + 381.
    buttons[0]->rect = QRect(x, top + 3, first.width() + 5, first.height());
    buttons[1]->rect = QRect(buttons[0]->rect.right() + 10, top + 3, second.width() + 10, second.height());
    lwtx::finishButtons(*this, painter, rect, scrolled);
}
