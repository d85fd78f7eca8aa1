#pragma once

#include <QString>

#include <stdexcept>

// Why a document could not be stored or rebuilt. what() is the Polish
// message in UTF-8. refused: the input is at fault (a file that does not
// parse, a value that does not fit), so the user can mend it; otherwise the
// system failed (the database, the disk).
class TDocumentError : public std::runtime_error {
public:
    TDocumentError(const QString &message, bool refused)
        : std::runtime_error(message.toStdString()), refused_(refused) {}
    bool refused() const { return refused_; }
    QString message() const { return QString::fromUtf8(what()); }

private:
    bool refused_;
};
