#pragma once

#include "client/litework/lists/LwWorkListModel.h"

// The daily logs of one author at a time: the list of readable authors
// clears it, fills it with the opened author's logs and records the author.
// Rows as the knowledge list's; no creator photos, no cover pictures set by
// work id. Process-wide, made on first use by the daily-log view.
class LwDaliyModel : public LwWorkListModel {
    Q_OBJECT
public:
    enum DaliyRole {
        TopRole = ReadRole + 1,
        SendStateRole,
    };

    static LwDaliyModel* instance(bool create);
    ~LwDaliyModel() override;

    // The read flag of the first row with the work id; true when none has it.
    bool isRead(qint64 workId) const;
    // Removes every row, then refreshes; the author stays.
    void clear();

    // The author whose logs are listed; 0 until one is opened.
    uint authorUid = 0;

private:
    LwDaliyModel();
};
