#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>

// The ticks of the send view's list (JPKDOKUMENTY.CZY_ZAZNACZONO): bound
// updates committed at once and tried again when another workstation
// changes the same document at the same moment.
namespace TDocumentMarks {
// False with the database's words in error when it failed.
bool setMark(QSqlDatabase db, int id, bool marked, QString *error = nullptr);
bool setMarks(QSqlDatabase db, const QList<int> &ids, bool marked, QString *error = nullptr);
} // namespace TDocumentMarks
