#pragma once

#include "client/framework/BaseWnd.h"

#include <QPixmap>

class PixmapLabel;
class SelectViewWnd;

// The avatar change ("更换头像"): a picture file, turned in steps of 90
// degrees, a square chosen in it, two round-cornered previews, and OK to
// upload the square as the own photo. One at a time.
class ChangeAvatarWnd : public BaseWnd {
    Q_OBJECT
public:
    // With create, a missing window is built; without, null when none is open.
    static ChangeAvatarWnd* instance(bool create);
    ~ChangeAvatarWnd() override;

    SelectViewWnd* selectView() const { return m_view; }
    PixmapLabel* preview60() const { return m_preview60; }
    PixmapLabel* preview100() const { return m_preview100; }
    const QPixmap& result() const { return m_result; }
    const QString& currentPath() const { return m_path; }

signals:
    void avatarChanged();

private slots:
    void on_btnLocalAvatar_clicked();
    void on_btnRotateLeft_clicked();
    void on_btnRotateRight_clicked();
    void on_btnOK_clicked();
    void on_btnCancel_clicked();
    void shotPixmapUpdateFun(const QPixmap& picture);

private:
    ChangeAvatarWnd();
    // Writes the result into a private folder, uploads it and removes both.
    void uploadResult();

    QString m_path;
    QPixmap m_result;
    PixmapLabel* m_preview60 = nullptr;
    PixmapLabel* m_preview100 = nullptr;
    SelectViewWnd* m_view = nullptr;
};
