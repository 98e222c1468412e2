/*
 * Lays out the waiting page at fixed positions and passes a click on its button on as goCancel.
 * The animation does not start with the page: the owner calls startMovie() and stopMovie().
 */
#include "client/app/WaittingSheet.h"

#include <QLabel>
#include <QMovie>
#include <QPushButton>

namespace {

const QSize kAvatarSize(90, 90);

} // namespace

WaittingSheet::WaittingSheet(QWidget* parent)
    : QWidget(parent), m_movie(std::make_unique<QMovie>(QStringLiteral(":/LogIn/loading.gif")))
{
    m_avatar = new QLabel(this);
    m_avatar->setObjectName(QStringLiteral("labelAccountPicture"));
    m_avatar->move(120, 34);
    m_avatar->setPixmap(QPixmap(QStringLiteral(":/Res/Avatar/118.png"))
                            .scaled(kAvatarSize, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    // Sized once to the 90x90 picture; setAvatar() scales to the same size, stretching a picture
    // that is not square.
    m_avatar->adjustSize();

    auto* dots = new QLabel(this);
    dots->setGeometry(150, 139, 60, 26);
    // The label does not take ownership of the movie, so m_movie has to.
    dots->setMovie(m_movie.get());

    auto* cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName(QStringLiteral("btnLoginCancel"));
    cancel->setGeometry(60, 174, 205, 30);
    // In a dialog, push buttons are auto-default, and Enter could then press Cancel.
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &WaittingSheet::goCancel);
}

WaittingSheet::~WaittingSheet() = default;

void WaittingSheet::setAvatar(const QPixmap& avatar)
{
    if (avatar.isNull())
        return;
    m_avatar->setPixmap(avatar.scaled(kAvatarSize, Qt::IgnoreAspectRatio, Qt::FastTransformation));
}

void WaittingSheet::startMovie()
{
    m_movie->start();
}

void WaittingSheet::stopMovie()
{
    m_movie->stop();
}

bool WaittingSheet::isMovieRunning() const
{
    // A paused movie counts as not running.
    return m_movie->state() == QMovie::Running;
}
