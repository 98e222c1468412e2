#pragma once

// A view that shows a search box's results and takes the box's navigation
// keys (Up, Down, Return, Enter).
class SearchResultView {
public:
    virtual ~SearchResultView() = default;
    // True when the key was used.
    virtual bool navigate(int key) = 0;
};
