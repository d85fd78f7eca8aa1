#pragma once

#include "common/Error.h"

#include <QString>

// Why a document could not be stored or rebuilt. refused: the input is at
// fault (a file that does not parse, a value that does not fit), so the user
// can mend it; otherwise the system failed (the database, the disk).
class TDocumentError : public TError {
public:
    TDocumentError(const QString &message, bool refused)
        : TError(message, refused ? Kind::Refusal : Kind::Failure) {}
    QString message() const { return QString::fromUtf8(what()); }
};
