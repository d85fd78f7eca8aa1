#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// Everything the program knows of one form (JPK_VAT(3), JPK_V7M(3), ...):
// how it is named and where its schema lives, its parts and their fields,
// the control totals, the declaration's positions with the rule that fills
// each, how a group's headers are compared and how rows are copied into a
// merged file. The layers read these descriptions instead of testing
// variant numbers; TFormRegistry holds them.
struct TFormDescription {
    // How the file is laid out: where the rows are, what the header and
    // the subject look like. A new form of a known layout is a new
    // description only.
    enum class Layout {
        JpkVat, // rows under the root, period DataOd/DataDo, no declaration
        JpkV7   // rows under Ewidencja, period Rok/Miesiac, optional Deklaracja
    };
    enum class Type {
        Text,
        Date,
        DateTime,
        Code,        // a value from a list (tax office, country, document mark)
        Count,       // a whole number of rows
        Amount,      // złoty and grosze
        WholeAmount, // whole złoty (TKwotaC)
        WholeNonNegative,
        WholeNonPositive,
        Flag // 1 when set
    };
    struct Field {
        QString name;
        Type type = Type::Text;
        QString caption;
    };
    // A part of the file: Naglowek, Podmiot1, Deklaracja, a row, a control.
    struct Part {
        QString name;
        QList<Field> fields;
    };
    // A control element: the row count and a tax total, a formula over the
    // sums of the section's K_ fields (rows marked skipMark left out).
    struct Control {
        QString element;   // SprzedazCtrl
        QString row;       // SprzedazWiersz
        QString number;    // LpSprzedazy
        QString count;     // LiczbaWierszySprzedazy
        QString total;     // PodatekNalezny
        QString formula;   // K_16 + K_18 ... - K_35
        bool skipsMarked;  // rows marked skipMark do not count in formula
        QString published; // how the formula is known: empty (the schema says it) or why not
        QString document;  // the row's document number (DowodSprzedazy), for messages
        QString party;     // the counterparty's tax number (NrKontrahenta)
    };
    // How a declaration position is filled in a merged file.
    enum class Rule {
        Summed,   // source: the K_ field summed over the merged rows
        Marked,   // source: a formula over the K_ sums of the rows marked markElement
        Computed, // source: a formula over other positions
        User      // the user's: from a file that carries a declaration, or typed
    };
    struct Position {
        QString name; // P_20
        QString caption;
        Type type = Type::WholeAmount;
        Rule rule = Rule::User;
        QString source;
        // Written whenever this one is (a pair of the schema, or a field
        // that needs the one before it).
        QString companion;
        bool required = false;
        bool fromSale = true; // Summed and Marked: which register
    };
    struct Declaration {
        QString kodFormularza; // VAT-7
        QString kodSystemowy;  // VAT-7 (23)
        QString wersjaSchemy;
        QString wariant;        // WariantFormularzaDekl
        bool quarterly = false; // Kwartal in the declaration's header
        QList<Position> positions;
        // Rows whose sums fill the Marked positions: markElement set and,
        // when markWith is given, that element present too.
        QString markElement;
        QString markWith;
        QString markNote; // how the rule is known
    };
    // A header field that should be equal in a group: where it differs the
    // user chooses while merging.
    struct Choice {
        QString field;
        QString question; // "Wybierz ..." for the choice dialog
        QString option;   // the command line option that settles it
    };
    enum class Optional {
        None,
        Skip,  // a difference leaves the optional fields out of the merged file
        Refuse // a difference refuses the group
    };
    struct HeaderRules {
        QStringList basic;    // equal in every file (exact)
        QList<Choice> settle; // equal or chosen (ASCII letters folded)
        QStringList optional; // equal or handled by policy (folded)
        Optional policy = Optional::None;
        QString skipMessage;        // Skip: the warning
        QString refuseMessage;      // Refuse: the message naming the first optional field
        QString refuseMessageRest;  // Refuse: the message for the other optional fields
        bool writeOptional = false; // the merged file keeps the first file's optional fields
    };

    QString key;    // JPK_V7M(3)
    QString family; // JPK_VAT, JPK_V7M, JPK_V7K
    Layout layout = Layout::JpkVat;
    QString kodFormularza; // the text of KodFormularza
    QString kodSystemowy;  // JPK_V7M (3)
    QString wersjaSchemy;
    QString wariant; // WariantFormularza
    QString ns;
    QString etdNs;                   // common type definitions (prefix etd); empty when the form has none
    bool etdPrefixedSubject = false; // subject fields written as etd:NIP ...
    QString schemaFile;              // the schema's file name in the schema folder
    QString periods;                 // "10.2020–12.2021"
    QString caption;                 // Polish name for the user

    QList<Part> parts;
    Control sale;
    Control purchase;
    bool hasDeclaration = false;
    Declaration declaration;
    HeaderRules header;

    // Rows as a merged file holds them.
    bool rowTypAttribute = false; // rows carry the attribute typ
    bool dropsZeroAmounts = false;
    QList<QPair<int, int>> amountPairs; // net K_, tax K_ written both or neither
    QString skipMark;                   // element=value of sale rows left out of the totals (TypDokumentu=FP)
    QStringList attentionMarks;         // row marks counted for the user (DI, OFF)
    QString ksefNumber;                 // the element holding a KSeF number, if the form has one

    bool advice = false;   // the checks beyond the schema are reported
    bool storable = false; // the document store takes it

    const Part *part(const QString &name) const {
        for (const Part &p : parts)
            if (p.name == name)
                return &p;
        return nullptr;
    }
    const Position *position(const QString &name) const {
        for (const Position &p : declaration.positions)
            if (p.name == name)
                return &p;
        return nullptr;
    }
    bool isV7() const { return layout == Layout::JpkV7; }
};
