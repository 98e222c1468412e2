#pragma once

#include "client/framework/SearchResultView.h"

#include <QTreeView>

class PYSearchListDelegate;
class PYSearchModel;

// The local search results under the main window's search box and in every
// picker: searches all categories for the owner's keyword, lets the search
// box's arrow and Return keys walk the results, and reports a chosen result
// with keyEnter or doubleClicked. A search lists a page of each category;
// scrolling to the end of a cut list lists another page.
class PYSearchView : public QTreeView, public SearchResultView {
    Q_OBJECT
public:
    explicit PYSearchView(QWidget* parent = nullptr);
    ~PYSearchView() override;

    // A keyword of only spaces keeps the previous results.
    void search(const QString& keyword);
    void clearSearch() override;
    void setCheckable(bool checkable);
    void setSelfChecked(bool selfChecked);
    // For keys typed in the search box: Return/Enter, Up, Down; true when used.
    bool navigate(int key) override;

    PYSearchModel* searchModel() const { return m_model; }
    PYSearchListDelegate* listDelegate() const { return m_delegate; }
    QString keyword() const { return m_keyword; }

signals:
    void keyEnter(const QModelIndex& index);
    void viewFocused();

public slots:
    void slotShowCard();
    void slotContextMenu(const QPoint& pos);
    // Lists the whole category (or kind) of the row under the mouse.
    void slotSearchShowMore();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Rows per category a search lists: what the view shows, and more as it
    // is scrolled to the end of a cut list.
    int pageRows() const;
    void showMoreAtEnd(int scrolled);
    QModelIndex firstResult() const;
    bool isHeader(const QModelIndex& index) const;

    PYSearchModel* m_model;
    PYSearchListDelegate* m_delegate;
    QString m_keyword;
    bool m_growing = false;
};
