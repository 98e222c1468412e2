#pragma once

#include "client/app/CoreMetaTypes.h"

#include <QImage>
#include <QObject>
#include <QRunnable>

#include <string>

// Loads one thumbnail on a pool thread: reads the cached picture, scales it
// to 60 x 60 and hands it back with its URL (a null picture when the file
// cannot be read).
class MyThread : public QObject, public QRunnable {
    Q_OBJECT
public:
    MyThread();
    ~MyThread() override;

    void setSource(const std::string& imageUrl, const std::string& cachePath);
    void run() override;

signals:
    void UpdateImg(std::string strimgurl, QImage img);

private:
    std::string m_url;
    std::string m_cachePath;
};
