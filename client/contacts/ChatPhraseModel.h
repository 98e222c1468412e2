#pragma once

#include <QAbstractListModel>

#include <list>
#include <string>

// The quick-reply phrases, for the phrase settings dialog, shown numbered
// from 1 (ChatPhraseDelegate); every edit reaches the quick-reply store (a
// newly added row when its text is first set). 310 x 27 rows, text centred
// vertically at the left.
class ChatPhraseModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit ChatPhraseModel(QObject* parent = nullptr);
    ~ChatPhraseModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // "<row + 1>     <phrase>" when numbered and the phrase is not empty,
    // else the phrase.
    QString displayText(int row, bool numbered) const;
    // An empty last row; the store hears of it at its first setPhrase.
    void addPhrase();
    // Blanks the row in the model only, while an editor lies over it.
    void beginEdit(int row);
    // Sets the row's text; replaces the stored phrase when existing, else
    // adds it to the store.
    void setPhrase(int row, const QString& text, bool existing);
    bool removePhrase(int row);
    // Exchanges the row with the one above (up) or below; the caller makes
    // sure that one exists.
    void movePhrase(int row, bool up);

private:
    std::list<std::string>::iterator at(int row);

    std::list<std::string> m_phrases;
};
