#pragma once

#include "merge/MergeJob.h"

#include <QMap>

class QWidget;

// The header fields of a JPK_V7 group that differ between its files (tax
// office, names, contact, purpose), settled one by one in the choice
// dialog the full name uses (TNameCityParam).
class THeaderChoices {
public:
    // False when the user gave up on one; chosen gets field -> value.
    // about: the group the choices are for, named under each title.
    static bool ask(QWidget *owner, const QList<TMergeJob::HeaderChoice> &choices,
                    QMap<QString, QString> *chosen, const QString &about = QString());
};
