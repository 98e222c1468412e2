#pragma once

#include "client/framework/BaseWnd.h"

#include <string>

class QButtonGroup;
class QListWidget;
class QSize;
class QStackedWidget;
struct EMOSTRUCT;

// The emoticon picker: a pop-up with one page per emoticon set of the shared
// emoticon table, the classic set always and the other set with mode bit 0.
// A click on an emoticon emits emoSelected with its id; the host closes the
// picker and inserts the picture (RichCore::EChPathFromId). A host creates a
// picker each time, connects emoSelected, calls adjustSize, moves it above
// its button and shows it with bringToFront; a click outside closes it.
class ChatEmoticonWnd : public BaseWnd {
    Q_OBJECT
public:
    explicit ChatEmoticonWnd(int mode);
    ~ChatEmoticonWnd() override;

signals:
    void emoSelected(const std::string& emoId);

public slots:
    // Closes the picker whether modal or not (Escape).
    void reject() override;

private slots:
    // The tab group's automatic ids: -2 the classic tab, -3 the other.
    void on_tabGroup_buttonPressed(int id);

private:
    void fillPage(QListWidget* list, const EMOSTRUCT* faces, int count, const QSize& cell);

    QListWidget* m_listClassic = nullptr;
    QListWidget* m_listOther = nullptr;
    QStackedWidget* m_faceStacked = nullptr;
    QButtonGroup* m_tabGroup = nullptr;
    int m_mode;
};
