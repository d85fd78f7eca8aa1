#pragma once

#include "common/Money.h"
#include "forms/FormDescription.h"
#include "forms/RegisterTotals.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

// The declaration of a merged file, position by position, from the
// description's rules: summed fields from the merged rows, computed ones by
// their formulas, the user's fields from the files that carry a
// declaration, chosen where they disagree, or typed. Every P_ amount is in
// whole złoty, rounded half away from zero (below 50 groszy down, from 50
// groszy up), as the schema documentation states; the amounts stay exact
// (TMoney) throughout.
class TDeclarationRebuild {
public:
    enum class Source {
        Empty,    // not written
        Summed,   // from the merged rows
        Marked,   // from the merged rows with the declaration's mark
        Computed, // by its formula
        FromFile, // the user's, from an input's declaration
        Typed,    // the user's, typed
        Default   // the user's, not given anywhere: the usual value
    };
    // One file of the group.
    struct Input {
        QString name; // file name for the user
        bool hasDeclaration = false;
        QMap<QString, QString> values; // P_20 -> text
    };
    struct Difference {
        int input = -1;
        QString value; // empty: the input's declaration lacks it
    };
    struct Entry {
        TFormDescription::Position position;
        bool written = false;
        QString text; // as written into the file
        TMoney amount;
        Source source = Source::Empty;
        int input = -1; // FromFile: which input
        // Inputs with a declaration whose value is another (an absent amount counts as 0).
        QList<Difference> differs;
    };
    // A user's field the inputs disagree on and nobody has settled.
    struct Conflict {
        QString name;
        QList<Difference> values; // one per input with a declaration
    };

    TDeclarationRebuild(const TFormDescription &form, const TRegisterTotals &rows,
                        const QList<Input> &inputs);

    // A typed value (empty text: the field is left out) wins over any file.
    void setTyped(const QString &name, const QString &value);
    void clearTyped(const QString &name);
    const QMap<QString, QString> &typed() const { return typed_; }
    // Every user's field from this input (-1: from the files that agree);
    // the fields chosen one by one so far are forgotten, typed ones stay.
    void setFromInput(int input);
    int fromInput() const { return fromInput_; }
    // A disagreement settled: the value of that input.
    void choose(const QString &name, int input);

    // Recomputes entries(), conflicts() and notes().
    void rebuild();

    const TFormDescription &form() const { return form_; }
    const QList<Input> &inputs() const { return inputs_; }
    const QList<Entry> &entries() const { return entries_; }
    const Entry *entry(const QString &name) const;
    const QList<Conflict> &conflicts() const { return conflicts_; }
    // Warnings about the result (a limit passed, a sign the schema refuses).
    const QStringList &notes() const { return notes_; }
    // The inputs that carry a declaration.
    QList<int> declaringInputs() const;

    // Where an entry's value comes from, for the user: "suma K_20",
    // "wzór: P_38 - P_48 ...", "z pliku a.xml", "wpisane".
    QString sourceText(const Entry &e) const;

    static TMoney wholeZloty(const TMoney &amount);
    // A whole-złoty amount as the file holds it ("-13", "1236").
    static QString wholeText(const TMoney &amount);
    // For the user: "1 236", "-1 234,50" (blank between thousands).
    static QString displayAmount(const TMoney &amount, int decimals);
    // A value normalised for comparison (amounts by their value).
    static QString normalised(TFormDescription::Type type, const QString &text);
    static bool isAmount(TFormDescription::Type type);

private:
    void resolveUser(Entry &e);
    bool entryWritten(const QString &name) const;
    TMoney valueOf(const QString &name) const;

    const TFormDescription &form_;
    TRegisterTotals rows_;
    QList<Input> inputs_;
    QMap<QString, QString> typed_;
    QMap<QString, int> chosen_;
    int fromInput_ = -1;
    QList<Entry> entries_;
    QList<Conflict> conflicts_;
    QStringList notes_;
};
