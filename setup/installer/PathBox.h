#pragma once

#include <memory>
#include <string>

class QLineEdit;

// The install folder's text box: a native line edit in a tool window of its
// own that follows the layered main window (which cannot hold a child).
class PathBox {
public:
    static constexpr int kWidth = 460;
    static constexpr int kHeight = 20;

    // Made hidden at the screen point, with the skin's large font.
    PathBox(int x, int y, const std::string& text);
    ~PathBox();
    PathBox(const PathBox&) = delete;
    PathBox& operator=(const PathBox&) = delete;

    void Move(int x, int y);
    void Show(bool show);
    bool IsVisible() const;
    std::string Text() const;
    void SetText(const std::string& text);
    QLineEdit* Edit() const { return m_edit.get(); }

private:
    std::unique_ptr<QLineEdit> m_edit;
};
