#pragma once

#include <QWidget>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTimer;

// The login window's page that takes a mobile number and its SMS code, in
// two modes: 0 signs a new number up (with the terms box), 1 resets a
// forgotten password. Before asking for a code it checks with the management
// server that the number is free (mode 0) or registered (mode 1); a
// requested code starts a 60-second countdown on the Get button. It reports
// the finished code with commit() and its refusals with showError.
class RegisterSheet : public QWidget {
    Q_OBJECT
public:
    RegisterSheet(int mode, QWidget* parent);
    ~RegisterSheet() override;

    QString mobile() const;
    void setMobile(const QString& mobile);
    QString validateCode() const;
    bool isSignUpMode() const { return m_mode == 0; }
    bool isForgetPasswordMode() const { return m_mode == 1; }
    // Stops the countdown and empties the number (and with it the code).
    void reset();

signals:
    void commit();
    void showError(const QString& text);

public slots:
    void onBtnNext();
    void onAccountTextChanged(const QString& text);
    void onValidateTextChanged(const QString& text);
    void onGetValidate();
    void onValidateTimer();
    void onLicenseAgreed(bool checked);

private:
    void createTermsRow();
    // False (after showError) when the number may not get a code in this mode.
    bool checkNumber();
    void startCountdown();
    void stopCountdown();
    void updateNext();

    const int m_mode;
    QLineEdit* m_mobile = nullptr;
    QLineEdit* m_code = nullptr;
    QCheckBox* m_terms = nullptr;
    QPushButton* m_getCode = nullptr;
    QPushButton* m_next = nullptr;
    QTimer* m_timer = nullptr;
    int m_secondsLeft = 0;
};
