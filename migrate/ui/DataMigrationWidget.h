#pragma once

#include <QStringList>
#include <QWidget>

class QTimer;

// The small frameless progress window, centred on the screen: the logo, a
// progress text whose dots advance every half second while the migration runs
// and, below it, the account and step it is on.
class DataMigrationWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 300;
    static constexpr int kHeight = 75;
    static constexpr int kDotIntervalMs = 500;

    explicit DataMigrationWidget(QWidget* parent = nullptr);

    int DotCount() const { return m_dotCount; }
    const QString& Progress() const { return m_progress; }

signals:
    // Asks the worker to end; emitted after a failure was shown.
    void toClose();

public slots:
    void onTimer();
    void onProgress(const QString& account, const QString& step);
    // Named in the failure box.
    void onLeftBehind(const QString& account, const QString& step);
    // Negative: the failure box (what to do, and each account left behind
    // with its step), then the event loop ends with code. Otherwise the window
    // closes.
    void onClose(int code);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_dotCount = 3;
    QTimer* m_timer = nullptr;
    QString m_progress;
    QStringList m_leftBehind;
};
