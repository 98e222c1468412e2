#pragma once

#include <QAbstractButton>
#include <QLineEdit>

class QStackedWidget;
class SearchResultView;

// The text box of a search bar: a plain line edit under its own class name.
class searchLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit searchLineEdit(QWidget* parent = nullptr);
};

// The search box above a result view: the main window's look ("mainSearch")
// or the pickers' plain one. It shows a placeholder while idle, reports every
// change of the text, hands Up, Down, Return and Enter to the result view
// while a keyword is typed, and gives up the search (clearing the text) when
// the focus leaves both. Escape or the clear button empty it and cancel.
class SearchBarWidget : public QAbstractButton {
    Q_OBJECT
public:
    explicit SearchBarWidget(QWidget* parent = nullptr, bool mainLook = false);
    ~SearchBarWidget() override;

    // Not owned; set once by the owner, right after constructing the bar.
    void setResultView(SearchResultView* view);
    // Selects the whole text when there is any.
    void selectSearchText();
    QString text() const;
    void setText(const QString& text);
    // Empties the box (reporting the change) without cancelling.
    void clear();
    QLineEdit* edit() const { return m_edit; }
    bool isIdle() const { return m_idle; }

signals:
    void searchChanged(const QString& text);
    void signalCancelSearch();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private slots:
    void searchText(const QString& text);
    void reset();
    void slotViewFocused();

private:
    void setActive();
    void cancel();

    QStackedWidget* m_icons;
    searchLineEdit* m_edit;
    SearchResultView* m_view = nullptr;
    bool m_idle = true;
    const bool m_mainLook;
};
