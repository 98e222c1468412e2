#pragma once

#include "client/framework/BaseWnd.h"

class ChatPhraseModel;
class QLineEdit;
class QListView;
class QModelIndex;
class QPushButton;

// The quick-phrase panel: add, modify, delete and reorder the phrases of the
// quick-reply store, each one line of at most 5000 characters. Every change
// reaches the store at once; closing remembers the current row as the
// selected phrase, and the next panel starts on it. One at a time; deleted
// when closed.
class ChatPhraseSetting : public BaseWnd {
    Q_OBJECT
public:
    // With create, made when there is none; otherwise the open one or null.
    static ChatPhraseSetting* instance(bool create);
    ~ChatPhraseSetting() override;

    // The current row, when there is one, becomes the selected phrase.
    void applySelectedPhrase();

signals:
    // True when the panel is done.
    void wndEnabled(bool b_flag);

private slots:
    void on_btnAdd_clicked();
    void on_btnModify_clicked();
    void on_btnCancel_clicked();
    void on_btnUp_clicked();
    void on_btnDown_clicked();
    void itemEditBtnClicked();
    void itemClicked(const QModelIndex& index);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    ChatPhraseSetting();
    void setupUi();
    void setupEditor();
    void restoreSelection();
    // fromSelection: the row choice decides; otherwise whether an edit runs.
    void updateButtons(bool allowMoves, bool fromSelection);
    void openEditor(int row, const QString& text);
    void refuseEmptyPhrase();
    int currentRow() const;
    void setCurrentRow(int row);

    QPushButton* btnAdd = nullptr;
    QPushButton* btnModify = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnUp = nullptr;
    QPushButton* btnDown = nullptr;
    QLineEdit* edit = nullptr;
    QListView* listPhrase = nullptr;
    QWidget* editor = nullptr;
    ChatPhraseModel* model = nullptr;
    bool adding = false;
    int addRow = 0;
    bool modifying = false;
    int modifyRow = 0;
};
