/*
 * Turns a cached image file into a thumbnail and emits it with its URL; setSource has to be called
 * before run, which reads both strings without a lock.
 */
#include "client/litework/reader/MyThread.h"

#include <QString>
#include <QThread>

MyThread::MyThread() = default;

MyThread::~MyThread() = default;

void MyThread::setSource(const std::string& imageUrl, const std::string& cachePath)
{
    m_url = imageUrl;
    m_cachePath = cachePath;
}

void MyThread::run()
{
    QImage picture(QString::fromStdString(m_cachePath));
    if (!picture.isNull())
        picture = picture.scaled(60, 60, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    emit UpdateImg(m_url, picture);
    // Spaces the loads of a long row out a little.
    QThread::msleep(100);
}
