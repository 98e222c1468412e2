/*
 * Reads every row's title from top to bottom, so that a test can compare a list's whole order at
 * once.
 */
#include "client/litework/lists/tests/LwWorkTestData.h"

#include "client/litework/lists/LwWorkListModel.h"

namespace lwtest {

QList<QString> titles(const LwWorkListModel& model)
{
    QList<QString> out;
    for (int row = 0; row < model.rowCount(); ++row)
        out << model.index(row).data(LwWorkListModel::TitleRole).toString();
    return out;
}

} // namespace lwtest
