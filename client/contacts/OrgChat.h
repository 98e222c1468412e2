#pragma once

#include <QStringList>
#include <QWidget>

// The path of a card's organisation row: the organisation on top, the groups
// below it, each a step further right after the sub-group mark. The path runs
// from the group (first) to the organisation (last); the compact form drops
// the organisation, which the row above names.
class orgChat : public QWidget {
    Q_OBJECT
public:
    orgChat(const QStringList& path, bool full, QWidget* parent = nullptr);

    const QStringList& path() const { return m_path; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QStringList m_path;
    bool m_full;
};
