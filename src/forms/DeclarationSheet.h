#pragma once

#include "forms/FormDescription.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

// The declaration of a JPK_V7 document laid out as the form VAT-7 or
// VAT-7K is: the header (taxpayer's number, period), sections A to G with
// every position of the form in its place (the tax base and the tax side by
// side where the form pairs them), each box with its number, caption and
// the value as stored, and the register rows marked for attention (DI,
// OFF). What prints the form, or shows it, reads this.
class TDeclarationSheet {
public:
    enum class Kind { Amount, Flag, Text };
    // One box of the form: a position of the declaration (P_20, Pouczenia)
    // or a datum of its header (KodUrzedu, NIP).
    struct Box {
        QString name;
        QString number; // "20"; empty where the form numbers none
        QString caption;
        Kind kind = Kind::Text;
        QString value; // as stored; empty: not filled
    };
    // A line of a section: a sub-heading, or one box, or in a section with
    // two columns the base and the tax box (either may be missing: the form
    // has no such box there).
    struct Line {
        QString heading;
        std::optional<Box> base;
        std::optional<Box> tax;
        // One box across the page, its caption above the value (a long text).
        bool wide = false;
    };
    struct Section {
        QString title;
        QString baseColumn, taxColumn; // empty: one column
        QList<Line> lines;
    };
    // Register rows with a mark that needs attention later.
    struct Attention {
        QString mark; // DI, OFF
        QString meaning;
        qint64 sale = 0, purchase = 0;
    };
    // What the stored document's header and subject say, by the stored
    // names: NIP, PELNANAZWA, IMIEPIERWSZE, NAZWISKO, DATAURODZENIA, EMAIL,
    // TELEFON, KODURZEDU, CELZLOZENIA, ROK, MIESIAC, OSOBAFIZYCZNA,
    // DATAWYTWORZENIAJPK; URZAD is the tax office's name.
    using Header = QMap<QString, QString>;

    QString formCode;     // VAT-7
    QString formName;     // VAT-7 (23)
    QString documentForm; // JPK_V7M (3)
    bool quarterly = false;
    QString year, month, quarter;
    QString period; // "luty 2026"
    QString nip;
    QString taxpayer; // the full name, or first name and surname
    QString created;  // DataWytworzeniaJPK
    int documentId = 0;
    QList<Section> sections;
    QList<Attention> attention;

    // The sheet of a form's declaration: positions holds the stored values
    // by position name (P_20, Pouczenia; absent or empty: not filled), marks
    // the counts of rows per attention mark of the form (sale, purchase).
    static TDeclarationSheet of(const TFormDescription &form, const Header &header,
                                const QMap<QString, QString> &positions,
                                const QMap<QString, QPair<qint64, qint64>> &marks, int documentId);

    // Every box of the sheet, in the order of the form.
    QList<Box> boxes() const;
    // "styczeń" for 1; empty out of range.
    static QString monthName(int month);
};
