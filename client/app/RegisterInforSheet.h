#pragma once

#include <QWidget>

class QLineEdit;
class QPushButton;

// The page after a successful sign-up: the user's name and first password.
// Commit (goFinish) is enabled by a name and a password of 6 to 16
// characters; the password is masked like every other password field.
class RegisterInforSheet : public QWidget {
    Q_OBJECT
public:
    explicit RegisterInforSheet(QWidget* parent);
    ~RegisterInforSheet() override;

    QString name() const;
    QString password() const;

signals:
    void goFinish();

public slots:
    void onNameTextChanged(const QString& text);
    void onPasswordTextChanged(const QString& text);

private:
    void updateCommit();

    QLineEdit* m_name = nullptr;
    QLineEdit* m_password = nullptr;
    QPushButton* m_commit = nullptr;
};
