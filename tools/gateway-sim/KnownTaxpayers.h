#pragma once

#include <QHash>
#include <QString>

// The taxpayers the simulator knows, for checking authorization data (419):
// taxpayers.txt in the keys folder, one line each,
//   NIP-or-PESEL;first name;surname;YYYY-MM-DD;amount
// ("#" starts a comment). Without the file every well-formed authorization
// data pass.
class KnownTaxpayers {
public:
    struct Entry {
        QString id, firstName, surname, birthDate, amount;
    };

    static KnownTaxpayers load(const QString &file);
    bool isEmpty() const { return byId_.isEmpty(); }
    // Empty when the data match a known taxpayer; else what differs.
    QString mismatch(const Entry &given) const;

private:
    QHash<QString, Entry> byId_;
};
