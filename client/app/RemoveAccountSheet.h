#pragma once

#include <QWidget>

class QLabel;
class QRadioButton;

// The login window's confirmation page for removing a stored account: from
// the list only, or with all its local data (which shows a warning). OK and
// Cancel report done(true/false); the choice stays as the user left it.
class RemoveAccountSheet : public QWidget {
    Q_OBJECT
public:
    explicit RemoveAccountSheet(QWidget* parent);
    ~RemoveAccountSheet() override;

    void setAccount(const QString& account);
    QString account() const { return m_account; }
    bool isRemoveAll() const;

signals:
    void done(bool ok);

public slots:
    void onOk();
    void onCancel();

private:
    QString m_account;
    QLabel* m_title = nullptr;
    QRadioButton* m_fromList = nullptr;
    QRadioButton* m_all = nullptr;
};
