/*
 * Puts each open header field to the user in turn; the first refusal ends the round, with the
 * earlier answers, trimmed, already in chosen.
 */
#include "merge_ui/HeaderChoices.h"

#include "merge_ui/NameCityParam.h"

bool THeaderChoices::ask(QWidget *owner, const QList<TMergeJob::HeaderChoice> &choices,
                         QMap<QString, QString> *chosen, const QString &about) {
    for (const TMergeJob::HeaderChoice &c : choices) {
        QString value;
        if (!TNameCityParam::Choose(owner, c.choice.question, c.values, &value, about))
            return false;
        chosen->insert(c.choice.field, value.trimmed());
    }
    return true;
}
