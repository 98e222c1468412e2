#pragma once

#include <QWidget>

class QLineEdit;
class QPushButton;

// The forgotten-password road's last page: the new password twice. Commit
// is enabled when both entries have 6 to 16 characters; entries that differ
// are refused with showError, equal ones reported with goCommit.
class SetPasswordSheet : public QWidget {
    Q_OBJECT
public:
    explicit SetPasswordSheet(QWidget* parent);
    ~SetPasswordSheet() override;

    QString password() const;

signals:
    void goCommit();
    void showError(const QString& text);

public slots:
    void onPasswordTextChanged(const QString& text);
    void onConfirmTextChanged(const QString& text);
    void onCommit();

private:
    void updateCommit();

    QLineEdit* m_password = nullptr;
    QLineEdit* m_confirm = nullptr;
    QPushButton* m_commit = nullptr;
};
