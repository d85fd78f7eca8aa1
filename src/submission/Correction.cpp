/*
 * Turns a filed document into a stored correction of it. The filed document is first rebuilt from
 * the database as an XML work file, which then serves as a row source, as the source of default
 * header and declaration values, or as both. The chosen inputs pass through one merge job:
 * validation, header comparison, declaration rebuild, head check, writing. The file it writes is
 * handed to the store with the number of the document it corrects. Nothing reaches the database
 * before that last step, so a refusal or error on the way leaves only work files, which are
 * removed.
 */
#include "submission/Correction.h"

#include "common/Error.h"
#include "documents/AddDoc.h"
#include "documents/XmlUnLoaderDBToDOM.h"
#include "forms/FormPeriod.h"
#include "forms/FormRegistry.h"
#include "merge/MergeJob.h"
#include "merge/TempFileName.h"
#include "submission/CorrectionRows.h"
#include "submission/SendJournal.h"
#include "submission/UpoCheck.h"

#include <QFile>
#include <QSqlQuery>
#include <QVariant>

namespace {
// For what the user can mend: wrong input, an unfit document, files that fail a check. Failures to
// create, rebuild or write a file are thrown as a plain TError instead.
TError refused(const QString &why) {
    return TError(why, TError::Kind::Refusal);
}

// When found is true, form may still be null: the header is then missing or names a form the
// registry does not know.
struct Original {
    bool found = false;
    const TFormDescription *form = nullptr;
    QString kodSystemowy;
    int year = 0, month = 0;
    QString nip;
};

// The LEFT JOIN keeps a document that has no header row, so it is still found, with an empty
// kodSystemowy. A failed query looks the same as a missing document: found stays false.
Original originalOf(const QSqlDatabase &db, int id) {
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(
        QStringLiteral("SELECT h.KODSYSTEMOWY, h.WARIANTFORMULARZA, h.ROK, h.MIESIAC, h.NIP, "
                       "EXTRACT(YEAR FROM d.OKRES_OD), EXTRACT(MONTH FROM d.OKRES_OD) FROM JPKDOKUMENTY d "
                       "LEFT JOIN JPK_NAGLOWKI h ON h.ID_DOKUMENTU = d.ID WHERE d.ID = ?"));
    q.addBindValue(id);
    Original o;
    if (!q.exec() || !q.next())
        return o;
    o.found = true;
    o.kodSystemowy = q.value(0).toString().trimmed();
    o.form = TFormRegistry::byHeader(o.kodSystemowy, q.value(1).toString());
    // Year and month fall back separately to the start of the document's period: with ROK and
    // MIESIAC null and OKRES_OD 2026-02-01 the result is 2026 and 2.
    o.year = q.value(2).isNull() ? q.value(5).toInt() : q.value(2).toInt();
    o.month = q.value(3).isNull() ? q.value(6).toInt() : q.value(3).toInt();
    o.nip = q.value(4).toString().trimmed();
    return o;
}

// Month 2 of 2026 gives "02/2026".
QString period(int year, int month) {
    return QStringLiteral("%1/%2").arg(month, 2, 10, QLatin1Char('0')).arg(year);
}

// Removes the work files of a correction whatever happens.
struct WorkFiles {
    QStringList files;
    ~WorkFiles() {
        for (const QString &f : files)
            QFile::remove(f);
    }
    // Creates the name and registers it at once, so the destructor removes the file even when the
    // very next step throws.
    QString add(const QString &folder, const QString &prefix) {
        const QString f = TTempFileName::Create(folder, prefix, QStringLiteral(".xml"));
        if (f.isEmpty())
            throw TError(QStringLiteral("Nie można utworzyć pliku roboczego w folderze \"%1\".").arg(folder));
        files << f;
        return f;
    }
};
} // namespace

TCorrection::TCorrection(QSqlDatabase db, const QString &sPathXSD, const QString &sPathXSL,
                         const QString &sPathTMP)
    : db_(std::move(db)), sPathXSD_(sPathXSD), sPathXSL_(sPathXSL), sPathTMP_(sPathTMP) {
    // "tmp" becomes "tmp/", while an empty path stays empty instead of turning into the root
    // folder.
    if (!sPathTMP_.isEmpty() && !sPathTMP_.endsWith(QLatin1Char('/')))
        sPathTMP_ += QLatin1Char('/');
}

QString TCorrection::partsText(Parts parts) {
    switch (parts) {
    case Parts::Registers:
        return QStringLiteral("tylko ewidencja");
    case Parts::Declaration:
        return QStringLiteral("tylko deklaracja");
    default:
        return QStringLiteral("ewidencja i deklaracja");
    }
}

QString TCorrection::Filing(const QSqlDatabase &db, int id) {
    const TSendJournal journal(db);
    // Production is asked first, so a document filed on both gateways is described by its
    // production filing. The test gateway counts only when the latest production attempt is absent
    // or was not taken.
    for (const bool test : {false, true}) {
        const TSendJournal::TAttempt a = journal.latestWithReference(id, test);
        if (!a.found())
            continue;
        // State Filed or Sent is enough without a code; in another state the attempt counts only
        // if it has a code that TUpoCheck accepts.
        const bool taken = a.state == TSendJournal::State::Filed || a.state == TSendJournal::State::Sent ||
                           (a.code && TUpoCheck::IsTaken(QString::number(*a.code)));
        if (taken)
            return QStringLiteral("%1, numer referencyjny %2")
                .arg(test ? QStringLiteral("na bramce testowej") : QStringLiteral("na bramce produkcyjnej"),
                     a.reference);
    }
    return QString();
}

// The order of the checks matters: the later ones use o.form, which is known to be non-null only
// after the second.
QString TCorrection::Refusal(const QSqlDatabase &db, int id) {
    const Original o = originalOf(db, id);
    if (!o.found)
        return QStringLiteral("Nie ma dokumentu nr %1 w bazie danych.").arg(id);
    if (!o.form || !o.form->hasDeclaration)
        return QStringLiteral("Dokument nr %1 jest w formularzu %2: korekty tworzy się do dokumentów JPK_V7M "
                              "i JPK_V7K.")
            .arg(id)
            .arg(o.kodSystemowy.isEmpty() ? QStringLiteral("JPK_VAT") : o.kodSystemowy);
    if (Filing(db, id).isEmpty())
        return QStringLiteral("Dokument nr %1 nie został złożony (brak wysyłki przyjętej przez bramkę): "
                              "korektę tworzy się do złożonego dokumentu.")
            .arg(id);
    // Forms are compared by address here and in make(), so the registry and TFormPeriod must hand
    // out the same object for the same form.
    const TFormDescription *fits = TFormPeriod::fitting(o.form->family, o.year, o.month);
    if (fits != o.form)
        return QStringLiteral("Okres %1 koryguje się w formularzu %2, a dokument nr %3 jest w formularzu %4: "
                              "przygotuj korektę w formularzu okresu.")
            .arg(period(o.year, o.month), fits ? fits->kodSystemowy : QStringLiteral("innym"))
            .arg(id)
            .arg(o.form->kodSystemowy);
    return QString();
}

TCorrection::Result TCorrection::make(const Request &r, const Progress &progress) {
    auto step = [&progress](const QString &what) {
        if (progress)
            progress(what);
    };
    if (const QString why = Refusal(db_, r.original); !why.isEmpty())
        throw refused(why);
    // Refusal() came back empty, so o.form is used without a null check from here on.
    const Original o = originalOf(db_, r.original);
    const bool declaration = r.parts != Parts::Registers;
    const QString reason = r.reason.trimmed();
    if (declaration && reason.isEmpty())
        throw refused(QStringLiteral("Korekta deklaracji wymaga uzasadnienia przyczyn korekty (P_ORDZU)."));
    if (!declaration && !reason.isEmpty())
        throw refused(QStringLiteral("Uzasadnienie (P_ORDZU) podaje się tylko wtedy, gdy korekta obejmuje "
                                     "deklarację."));
    // Measured after trimming: 3500 characters pass, 3501 are refused.
    if (reason.size() > kReasonLimit)
        throw refused(
            QStringLiteral("Uzasadnienie przyczyn korekty ma %1 znaków; P_ORDZU mieści najwyżej %2.")
                .arg(reason.size())
                .arg(kReasonLimit));
    // This also guarantees that r.files.first() exists in the Replaced branch further down.
    if (r.rows != Rows::Same && r.files.isEmpty())
        throw refused(QStringLiteral("Nie podano plików z wierszami korekty."));
    for (const QString &f : r.files)
        if (!QFile::exists(f))
            throw refused(QStringLiteral("Nie ma pliku \"%1\".").arg(f));

    // Declared before the job and the store object, so it is destroyed after them, on a normal
    // return and on a throw alike.
    WorkFiles work;
    step(QStringLiteral("Korekta: odtwarzanie dokumentu nr %1").arg(r.original));
    const QString filed = work.add(sPathTMP_, QStringLiteral("zlozony"));
    {
        TXmlUnLoaderDBToDOM unloader(r.original, db_);
        if (unloader.SaveDocToXML(r.original, filed) <= 0)
            throw TError(QStringLiteral("Nie można odtworzyć dokumentu nr %1: %2")
                             .arg(r.original)
                             .arg(unloader.errorText()));
    }
    // Read from the rebuilt file, not the database, so its keys are the element names that the job
    // and the declaration use.
    const QMap<QString, QString> filedHead = TCorrectionRows::head(filed);

    Result result;
    QStringList files;
    switch (r.rows) {
    case Rows::Same:
        files << filed;
        break;
    case Rows::MergedIn: {
        // Rows whose number occurs in the new files are left out of a copy of the filed document,
        // which is then joined with those files. If FV/1 and FV/2 were filed and a file brings
        // FV/2, the copy keeps FV/1, FV/2 comes from the file alone, and replaced is 1.
        const int replaced = TCorrectionRows::withoutRows(
            filed, work.add(sPathTMP_, QStringLiteral("wiersze")), TCorrectionRows::numbers(r.files));
        // files.last() is the copy just created in the call above; another add() in between would
        // break this. The copy must also stay first in the list, because the declaration is later
        // taken from input 0.
        files << work.files.last() << r.files;
        if (replaced > 0)
            result.lines << QStringLiteral(
                                "Wiersze złożonego dokumentu zastąpione wierszami o tym samym numerze "
                                "dowodu: %1.")
                                .arg(replaced);
        break;
    }
    case Rows::Replaced:
        files << r.files;
        break;
    }

    step(QStringLiteral("Korekta: sprawdzanie plików"));
    TMergeJob job(files, sPathXSD_, sPathTMP_);
    QStringList report;
    if (!job.validate(report))
        throw refused(QStringLiteral("Pliki korekty nie są poprawne:\n") + report.join(QLatin1Char('\n')));
    report.clear();
    if (!job.checkHeaders(report))
        throw refused(QStringLiteral("Nagłówki plików korekty się nie zgadzają:\n") +
                      report.join(QLatin1Char('\n')));
    // Two null forms cannot meet here, as o.form is set; a job without a form is therefore refused
    // as well.
    if (job.form() != o.form)
        throw refused(QStringLiteral("Wiersze korekty są w formularzu %1, a korygowany okres %2 wymaga %3.")
                          .arg(job.form() ? job.form()->kodSystemowy : QStringLiteral("nieznanym"),
                               period(o.year, o.month), o.form->kodSystemowy));
    // For Same and MergedIn the filed document is among the inputs, so checkHeaders has its header
    // to compare. A replacing group does not contain it, so taxpayer and period are compared here,
    // using the first file for the whole group. A missing Rok or Miesiac reads as 0 and does not
    // match.
    if (r.rows == Rows::Replaced) {
        const QMap<QString, QString> head = TCorrectionRows::head(r.files.first());
        if (head.value(QStringLiteral("NIP")) != filedHead.value(QStringLiteral("NIP")) ||
            head.value(QStringLiteral("Rok")).toInt() != o.year ||
            head.value(QStringLiteral("Miesiac")).toInt() != o.month)
            throw refused(
                QStringLiteral("Wiersze korekty dotyczą NIP %1 za okres %2, a dokument nr %3 NIP %4 za "
                               "okres %5.")
                    .arg(head.value(QStringLiteral("NIP")),
                         period(head.value(QStringLiteral("Rok")).toInt(),
                                head.value(QStringLiteral("Miesiac")).toInt()))
                    .arg(r.original)
                    .arg(filedHead.value(QStringLiteral("NIP")), period(o.year, o.month)));
    }

    // The header: a correction, the filed document's data where the files differ.
    QMap<QString, QString> choices{{QStringLiteral("CelZlozenia"), QStringLiteral("2")}};
    // Only fields on which the inputs disagree need a choice. With values "A" and "B" and "B" in
    // the filed header, "B" is chosen; if the filed header lacks the field, the first value, "A",
    // is.
    for (const TMergeJob::HeaderChoice &c : job.headerChoices())
        if (c.choice.field != QLatin1String("CelZlozenia") && c.values.size() > 1)
            choices.insert(c.choice.field, filedHead.value(c.choice.field, c.values.value(0)));

    // The declaration from the rows; the taxpayer's positions the filed one's.
    TDeclarationRebuild &d = job.declaration();
    const bool filedDeclares = filedHead.contains(QStringLiteral("Deklaracja"));
    // Three sources, in this order: the filed declaration as input 0; for a replacing group
    // without a declaration, the filed document's User positions, set as if typed; otherwise the
    // first input that has one. If there is no declaration anywhere, nothing is preset.
    if (r.rows != Rows::Replaced && filedDeclares) {
        d.setFromInput(0);
    } else if (d.declaringInputs().isEmpty() && filedDeclares) {
        for (const TFormDescription::Position &p : o.form->declaration.positions)
            if (p.rule == TFormDescription::Rule::User && filedHead.contains(p.name))
                d.setTyped(p.name, filedHead.value(p.name));
    } else if (!d.declaringInputs().isEmpty()) {
        d.setFromInput(d.declaringInputs().first());
    }
    // Applied after the filed positions, so a value from the request is the later one for the same
    // position.
    for (auto it = r.typed.begin(); it != r.typed.end(); ++it) {
        if (!o.form->position(it.key()))
            throw refused(
                QStringLiteral("Formularz %1 nie ma pozycji %2.").arg(o.form->kodSystemowy, it.key()));
        d.setTyped(it.key(), it.value());
    }
    // Set after r.typed, so the reason checked above is the last one given even if the request
    // also typed P_ORDZU.
    if (declaration)
        d.setTyped(QStringLiteral("P_ORDZU"), reason);
    // Must follow all the settings above, and conflicts are read only after it. Nobody is asked
    // about a conflict: the input of its first value is chosen.
    d.rebuild();
    for (const TDeclarationRebuild::Conflict &c : d.conflicts())
        if (!c.values.isEmpty())
            d.choose(c.name, c.values.first().input);

    // Runs before the target is created, so schema errors come back as a refusal listing them all
    // together.
    const QStringList errors = job.checkHead(choices, declaration);
    if (!errors.isEmpty())
        throw refused(QStringLiteral("Nagłówek lub deklaracja korekty są niezgodne ze schematem:\n") +
                      errors.join(QLatin1Char('\n')));
    result.lines << job.declarationNotes(declaration);

    step(QStringLiteral("Korekta: zapisywanie pliku"));
    const QString target = work.add(sPathTMP_, QStringLiteral("korekta"));
    QStringList messages;
    // Declaration alone writes just the head, without registers. Registers and Both join the rows,
    // and the flag decides whether the declaration goes in.
    const bool written = r.parts == Parts::Declaration ? job.writeHeadTo(target, choices, messages)
                                                       : job.joinV7To(target, choices, declaration, messages);
    if (!written)
        throw TError(
            QString(QStringLiteral("Nie można zapisać pliku korekty:\n") + messages.join(QLatin1Char('\n'))));

    step(QStringLiteral("Korekta: zapisywanie w bazie danych"));
    TAddDoc add(db_, sPathXSD_, sPathXSL_);
    // The link has to be set before AddDocsToDB, which does the storing.
    add.setCorrects(r.original);
    // With permission given, every duplicate question is answered yes; otherwise no answer routine
    // is installed.
    if (r.allowDuplicate)
        add.setConfirmDuplicate([](int) { return true; });
    result.id = add.AddDocsToDB(target);
    // The number is known only now, so this line is put in front of the notes collected earlier.
    result.lines.prepend(QStringLiteral("Zapisano korektę nr %1 dokumentu nr %2 (%3, okres %4): %5.")
                             .arg(result.id)
                             .arg(r.original)
                             .arg(o.form->kodSystemowy, period(o.year, o.month), partsText(r.parts)));
    return result;
}
