#pragma once

#include <QWidget>

class QTimer;

// The small frameless progress window: the logo and a progress text whose dots
// advance every half second while the migration runs.
class DataMigrationWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 300;
    static constexpr int kHeight = 75;
    static constexpr int kDotIntervalMs = 500;

    explicit DataMigrationWidget(QWidget* parent = nullptr);

    int DotCount() const { return m_dotCount; }

signals:
    // Asks the worker to end; emitted after a failure was shown.
    void toClose();

public slots:
    void onTimer();
    // Negative: the failure box, then the event loop ends with code. Otherwise
    // the window closes.
    void onClose(int code);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_dotCount = 3;
    QTimer* m_timer = nullptr;
};
