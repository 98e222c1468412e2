#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;
class SearchResultView;

// The search box of the main window and the pickers: a line edit with a
// search icon and, while text is typed, a clear button. Every text change is
// reported (searchChanged); clearing the box by the button or Escape reports
// signalCancelSearch as well. Up, Down, Return and Enter go to the result
// view while one is set.
class SearchBarWidget : public QWidget {
    Q_OBJECT
public:
    explicit SearchBarWidget(QWidget* parent = nullptr);
    ~SearchBarWidget() override;

    // Not owned; null: the keys stay in the box.
    void setResultView(SearchResultView* view);
    QString text() const;
    void setText(const QString& text);
    // Empties the box (reporting the change) without cancelling.
    void clear();
    QLineEdit* edit() const { return m_edit; }

signals:
    void searchChanged(const QString& text);
    void signalCancelSearch();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void cancel();

    QLineEdit* m_edit;
    QToolButton* m_clear;
    SearchResultView* m_view = nullptr;
};
