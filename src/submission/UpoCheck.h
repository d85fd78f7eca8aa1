#pragma once

#include "submission/GatewaySettings.h"

#include <QByteArray>
#include <QList>
#include <QSqlDatabase>
#include <QString>

// One line for the message log, with its look.
struct TLogLine {
    enum Style { BoldOK, BoldWarning, BoldError, Plain };
    Style style = Plain;
    QString text;
    bool operator==(const TLogLine &o) const { return style == o.style && text == o.text; }
};

// The UPO check of one document, shared by the send view and the command
// line: asks the gateway for the status of the document's reference number,
// stores the code (and, with 200, the UPO byte for byte) and gives the log
// lines. Errors of the signing library's binding (EDllLibError) pass
// through; a database failure throws std::runtime_error.
class TUpoCheck {
public:
    TUpoCheck(QSqlDatabase db, const TGatewaySettings &settings);

    // The text of the check (the whole answer for code 200, else the
    // explanation).
    QString CheckUpo(int id, const QString &reference, bool test);

    QString Code() const { return code_; }
    QList<TLogLine> Lines() const { return lines_; }
    QByteArray Upo() const { return upo_; }

    // The headline and, unless the code is 200, the explanation line.
    static QList<TLogLine> LogLines(const QString &code, const QString &text, int id,
                                    const QString &reference);
    // Codes that will not change any more (a UPO, or a refusal).
    static bool IsFinal(const QString &code);
    // What a code means, in a few words.
    static QString Meaning(const QString &code);

private:
    QSqlDatabase db_;
    TGatewaySettings settings_;
    QString code_;
    QList<TLogLine> lines_;
    QByteArray upo_;
};
