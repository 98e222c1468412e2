#pragma once

#include <QWidget>

class QComboBox;
class QLineEdit;

// The login window's proxy page: no proxy, or a SOCKS5 proxy with address,
// port, user and password. OK stores the choice through the core (which
// seals the password), Cancel puts the stored one back; both end with
// goSettingDone.
class NetworkSettingSheet : public QWidget {
    Q_OBJECT
public:
    explicit NetworkSettingSheet(QWidget* parent);
    ~NetworkSettingSheet() override;

    // Shows the stored setting, selector included.
    void loadProxy();

signals:
    void goSettingDone();

public slots:
    void onProxyTypeChanged(int index);
    void onOk();
    void onCancel();

private:
    void fillProxyTypes();
    void showStoredFields();

    QComboBox* m_type = nullptr;
    QLineEdit* m_address = nullptr;
    QLineEdit* m_port = nullptr;
    QLineEdit* m_user = nullptr;
    QLineEdit* m_password = nullptr;
};
