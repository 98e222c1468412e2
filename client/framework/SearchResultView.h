#pragma once

// A view that shows a search box's results and takes the box's navigation
// keys (Up, Down, Return, Enter). A view that is a widget with a viewFocused()
// signal gives the typing back to the box when it is clicked.
class SearchResultView {
public:
    virtual ~SearchResultView() = default;
    // True when the key was used.
    virtual bool navigate(int key) = 0;
    // The box was emptied: the results of the last keyword go.
    virtual void clearSearch() = 0;
};
