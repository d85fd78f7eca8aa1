#pragma once

#include "common/Money.h"
#include "forms/FormDescription.h"

#include <libxml/xmlschemas.h>

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <string>

class TXmlJoinedRows;

// Writes one JPK_V7 file from a group of files of one form that passed the
// schema and header checks: the header and subject of the first file with
// the user's choices, the declaration as the caller rebuilt it (or none),
// then in Ewidencja every sale row of every file, the sale controls, every
// purchase row and the purchase controls, the rows renumbered from 1 and
// the controls those of the merged rows. Streams like TXmlJoiner: the
// target appears only once it is complete.
class TXmlV7Joiner {
public:
    using Progress = std::function<void(qint64 done, qint64 total)>;

    // What the file says besides its rows.
    struct Plan {
        const TFormDescription *form = nullptr;
        QMap<QString, QString> header; // field -> value: the first file's, with the user's choices
        bool naturalPerson = false;    // Podmiot1 holds OsobaFizyczna
        bool writeDeclaration = false;
        QList<QPair<QString, QString>> declaration; // written positions in order: name, text
        int quarter = 0;                            // Kwartal of a quarterly declaration
        long long saleRows = 0;
        long long purchaseRows = 0;
        TMoney saleTotal;
        TMoney purchaseTotal;
    };

    TXmlV7Joiner();
    ~TXmlV7Joiner();
    TXmlV7Joiner(const TXmlV7Joiner &) = delete;
    TXmlV7Joiner &operator=(const TXmlV7Joiner &) = delete;

    void setProgress(Progress progress) { progress_ = std::move(progress); }
    // Rows gathered while the files were checked; null: read the files.
    void setJoinedRows(const TXmlJoinedRows *rows) { joinedRows_ = rows; }

    // The file up to its registers: the XML declaration, Naglowek, Podmiot1
    // and Deklaracja, as written.
    static std::string head(const Plan &plan);
    // The schema's errors about the head alone (the registers may be left
    // out of such a file); empty when it passes.
    static QStringList checkHead(const Plan &plan, xmlSchemaPtr schema);

    // True when target was written completely; outMessage gets the result
    // lines as TXmlJoiner words them.
    bool join(const QStringList &files, const Plan &plan, const QString &target, QStringList &outMessage);
    QString errorText() const { return error_; }
    bool refused() const { return refused_; }

private:
    bool write(const QStringList &files, const Plan &plan, const QString &target);

    Progress progress_;
    const TXmlJoinedRows *joinedRows_ = nullptr;
    QString error_;
    bool refused_ = false;
};
