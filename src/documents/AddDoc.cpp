/*
 * Stores one JPK file as a single unit: AddDocsToDB opens it through the loader, dumps its header,
 * and writes the company, the document row and the loader's content in one Firebird transaction.
 * Header is the shared state: AddFirm and AddDocument take their values from it, so it has to be
 * complete before either runs. The content digest grows while the loader passes the rows, which is
 * why the duplicate check comes after loading and just before the commit. Failures surface as
 * TDocumentError naming the file, except a declined duplicate, which passes through unchanged.
 */
#include "documents/AddDoc.h"

#include "common/SystemErrorText.h"
#include "documents/ContentDigest.h"
#include "documents/DocumentError.h"
#include "documents/DuplicateDeclined.h"
#include "documents/TableColumns.h"
#include "documents/XmlLoaderDOMToDB.h"
#include "forms/FormDescription.h"
#include "jpkxml/XmlDumper.h"
#include "store/DbConflict.h"
#include "store/FbStatement.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <optional>

namespace {

// Tax office of a code missing from the dictionary.
constexpr int kUnknownOffice = 500;
// Tries of the company step when another store of the same company meets it.
constexpr int kCompanyAttempts = 10;

// What another store's work at the same moment made a statement fail with.
struct ConflictError : TDocumentError {
    using TDocumentError::TDocumentError;
};

// A write in the store's transaction; the key a RETURNING clause gives.
qint64 write(TFbTransaction &tr, const QString &sql, const QVariantList &values, const QString &what) {
    try {
        // Values bind by position from 0, in the order of the question marks. The returned integer
        // is read after every statement; for an UPDATE without RETURNING the callers ignore it,
        // and after an INSERT they treat 0 as a missing key.
        TFbStatement st(tr, sql);
        for (int i = 0; i < values.size(); ++i)
            st.setValue(i, values.at(i));
        st.execute();
        return st.returnedInteger(0);
    } catch (const TFbError &e) {
        const QString message = QStringLiteral("%1: %2").arg(what, e.text());
        // ConflictError derives from TDocumentError, so the retry loop around AddFirm can single
        // it out, while anywhere else it ends the store like any other database failure.
        if (e.conflict())
            throw ConflictError(message, false);
        throw TDocumentError(message, false);
    }
}

// Hands back an executed query standing before its first row, so callers must call next() before
// value(). Only a conflict during exec becomes a ConflictError; a failed prepare is never retried.
QSqlQuery run(const QSqlDatabase &db, const QString &sql, const QVariantList &values, const QString &what) {
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw TDocumentError(QStringLiteral("%1: %2").arg(what, q.lastError().text()), false);
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec()) {
        const QString message = QStringLiteral("%1: %2").arg(what, q.lastError().text());
        if (TDbConflict::is(q.lastError()))
            throw ConflictError(message, false);
        throw TDocumentError(message, false);
    }
    return q;
}

} // namespace

TAddDoc::TAddDoc(const QSqlDatabase &db, const QString &pathXSD, const QString &pathXSL)
    : db_(db), sPathXSD(pathXSD), sPathXSL(pathXSL) {}

TAddDoc::~TAddDoc() = default;

QSqlDatabase TAddDoc::connection() const {
    // Checked on each use, so a closed connection gives a readable message instead of a failing
    // statement later.
    if (!db_.isOpen())
        throw TDocumentError(QStringLiteral("brak połączenia z bazą danych"), false);
    return db_;
}

// AddDocsToDB compares these texts with the names the loader reports; if one side changes alone,
// the fault hook silently stops firing for that step.
const char *TAddDoc::stepName(Step step) {
    switch (step) {
    case Step::Company:
        return "company";
    case Step::Document:
        return "document";
    case Step::Header:
        return "header";
    case Step::Rows:
        return "rows";
    case Step::HeaderHtml:
        return "html-head";
    case Step::SumsHtml:
        return "html-sum";
    case Step::Vat7Html:
        return "html-vat7";
    case Step::Commit:
        return "commit";
    }
    return "";
}

// Does nothing without a hook. An exception from the hook travels the same path as a real failure
// of that step, so the open transaction is rolled back.
void TAddDoc::fault(Step step) const {
    if (faultHook_)
        faultHook_(step);
}

int TAddDoc::AddDocsToDB(const QString &sJoinFile, std::function<void(qint64 done, qint64 total)> progress) {
    sJoinFile_ = sJoinFile;
    // Cleared up front so a failed store cannot show the previous file's header or warning.
    // corrects_ and deleteAfterStore_ are not reset: they apply to every later call on this object
    // until set again.
    warning_.clear();
    Header.clear();
    try {
        QSqlDatabase db = connection();
        TXmlLoaderDOMToDB loader(db, sPathXSD, sPathXSL);
        loader.setProgress(std::move(progress));
        loader.setStepHook([this](const char *name) {
            for (Step s : {Step::Header, Step::Rows, Step::HeaderHtml, Step::SumsHtml, Step::Vat7Html})
                if (qstrcmp(stepName(s), name) == 0)
                    fault(s);
        });
        loader.OpenFile(sJoinFile);
        TXmlDumper dumper;
        Header = dumper.DumpHeaderNodes(loader.HeaderDocument().documentElement());
        const TFormDescription *form = loader.form();
        // A null form counts as not V7. The derived period and name lines must be added before the
        // digest is started from Header and before AddFirm and AddDocument look them up.
        if (form && form->isV7())
            Header += v7HeaderLines(Header);
        // The content as the rows pass by; documents stored by earlier
        // versions carry the digest of their bytes.
        TContentDigest content(Header);
        if (const xmlNode *declaration = loader.declaration())
            content.addDeclaration(declaration);
        // Has to be set before LoadDocsToDB, or the digest would miss the rows.
        loader.setRowHook([&content](const xmlNode *row) { content.addRow(row); });
        // The byte digest is worked out only when some stored document could match it; an empty
        // string tells checkDuplicate there is nothing of that kind to compare.
        const QString bytesDigest =
            storedByEarlierVersions() ? TContentDigest::ofBytes(sJoinFile, Header) : QString();

        // Another workstation storing the same company at the same moment
        // makes the company step wait and then fail; a new transaction sees
        // its work and goes on.
        // The writes go through Firebird's API in one transaction, rolled
        // back unless committed; Qt's own statements only read.
        std::optional<TFbTransaction> tr;
        // Only a conflict in the company step repeats the loop. With 10 attempts, a first conflict
        // calls pause(2), a ninth pause(10), and the tenth is rethrown, ending the store.
        int idFirma = 0;
        for (int attempt = 1;; ++attempt) {
            try {
                tr.emplace(db);
            } catch (const TFbError &e) {
                throw TDocumentError(QStringLiteral("nie można rozpocząć transakcji: ") + e.text(), false);
            }
            try {
                fault(Step::Company);
                idFirma = AddFirm(*tr);
                break;
            } catch (const ConflictError &) {
                // Rolling back before the pause releases this store's locks while it waits, and
                // the next emplace starts a transaction that can see what the other store
                // committed.
                tr.reset();
                if (attempt >= kCompanyAttempts)
                    throw;
                TDbConflict::pause(attempt + 1);
            }
        }
        // From here on a conflict is not retried: it reaches the TDocumentError handler below and
        // the whole store is rolled back.
        fault(Step::Document);
        const int idDoc =
            AddDocument(idFirma, *tr, form && form->isV7() ? form->family : QStringLiteral("vat"));
        // Needs the key from AddDocument for the rows it writes, and drives the row hook, so
        // content.result() is complete only after it returns.
        loader.LoadDocsToDB(idDoc, *tr);
        // Asked before anything is committed; refused, the transaction
        // takes the rows back.
        const QString digest = content.result();
        // Runs before the new row receives its digest, so the document cannot match itself. The
        // confirmation is asked with the transaction open: the company row updated by AddFirm
        // stays locked until the answer comes.
        checkDuplicate({digest, bytesDigest});
        write(*tr, QStringLiteral("UPDATE JPKDOKUMENTY SET SKROT_TRESCI = ? WHERE ID = ?"), {digest, idDoc},
              QStringLiteral("baza danych odrzuciła skrót dokumentu"));
        // Zero means the file corrects nothing.
        if (corrects_ > 0)
            write(*tr, QStringLiteral("UPDATE JPKDOKUMENTY SET ID_KORYGOWANEGO = ? WHERE ID = ?"),
                  {corrects_, idDoc},
                  QStringLiteral("baza danych odrzuciła powiązanie korekty z dokumentem"));
        fault(Step::Commit);
        try {
            tr->commit();
        } catch (const TFbError &e) {
            throw TDocumentError(QStringLiteral("nie można zatwierdzić zapisu: ") + e.text(), false);
        }

        // The database now holds the document; a work file is no longer needed.
        if (deleteAfterStore_) {
            // Must follow the commit: removing the file earlier would lose the data if the commit
            // failed. A failed removal is only a warning, because the document is already stored
            // and its key must still be returned.
            QFile file(sJoinFile);
            if (!file.remove())
                warning_ = QStringLiteral("Dokument zapisano, ale nie można usunąć pliku \"%1\": %2")
                               .arg(sJoinFile, TSystemErrorText::of(file));
        }
        return idDoc;
    } catch (const TDuplicateDeclined &) {
        // Kept ahead of the wider handlers so that none of them can wrap it in a file message and
        // hide the user's answer from the caller.
        throw; // the user's answer, about no file of theirs
    } catch (const TDocumentError &e) {
        // The refused flag is carried over, so the caller can still tell a rejected file (no NIP,
        // bad date, duplicate) from a database failure.
        throw TDocumentError(
            QStringLiteral("Nie zapisano pliku JPK \"%1\" w bazie danych: %2").arg(sJoinFile, e.message()),
            e.refused());
    } catch (const std::bad_alloc &) {
        throw TDocumentError(
            QStringLiteral("Nie zapisano pliku JPK \"%1\" w bazie danych: za mało pamięci").arg(sJoinFile),
            false);
    } catch (const std::exception &e) {
        throw TDocumentError(QStringLiteral("Nie zapisano pliku JPK \"%1\" w bazie danych: %2")
                                 .arg(sJoinFile, QString::fromUtf8(e.what())),
                             false);
    }
}

bool TAddDoc::storedByEarlierVersions() {
    // A digest of 64 characters marks a document stored with the digest of its bytes; one such row
    // is enough to answer yes.
    QSqlQuery q =
        run(connection(),
            QStringLiteral("SELECT 1 FROM JPKDOKUMENTY WHERE CHAR_LENGTH(SKROT_TRESCI) = 64 ROWS 1"), {},
            QStringLiteral("nie można odszukać dokumentu o tej samej treści"));
    return q.next();
}

void TAddDoc::checkDuplicate(const QStringList &digests) {
    // Without a content digest there is nothing to compare, and the store goes on.
    if (digests.value(0).isEmpty())
        return;
    // The statement has two placeholders, so a missing byte digest is replaced by the content
    // digest bound twice. Among several matches the lowest key is reported.
    QSqlQuery q =
        run(connection(),
            QStringLiteral("SELECT ID FROM JPKDOKUMENTY WHERE SKROT_TRESCI IN (?, ?) ORDER BY ID ROWS 1"),
            {digests.value(0), digests.value(1).isEmpty() ? digests.value(0) : digests.value(1)},
            QStringLiteral("nie można odszukać dokumentu o tej samej treści"));
    if (!q.next())
        return;
    const int existing = q.value(0).toInt();
    // Releases the result set before the callback, which may wait for a user.
    q.finish();
    // Three outcomes: the callback agrees and a second copy is stored, it declines and
    // TDuplicateDeclined is thrown, or there is no callback and the file is refused.
    if (confirmDuplicate_ && !confirmDuplicate_(existing))
        throw TDuplicateDeclined(existing);
    if (!confirmDuplicate_)
        throw TDocumentError(
            QStringLiteral("dokument o tej samej treści jest już zapisany w bazie danych (nr %1); "
                           "drugiej kopii nie zapisano")
                .arg(existing),
            true);
}

// Finds the company by NIP or inserts a bare row, then one UPDATE fills in the details in both
// cases. An existing company is therefore overwritten with this header's values, blank ones
// included.
int TAddDoc::AddFirm(TFbTransaction &tr) {
    QSqlDatabase db = connection();
    auto header = [this](const char *name) {
        return TXmlDumper::lookup(Header, QString::fromLatin1(name)).trimmed();
    };
    const QString nip = header("NIP");
    if (nip.isEmpty())
        throw TDocumentError(QStringLiteral("brak NIP podmiotu w nagłówku"), true);

    const TTableColumns cols = TTableColumns::read(db, QStringLiteral("JPKFIRMY"));
    struct Field {
        const char *column;
        const char *name;
    };
    // Used only for the length checks, which run before any write so that an overlong value is
    // reported by its field name. A header text added to the UPDATE below needs a pair here too.
    static const Field kFields[] = {{"MIEJSCOWOSC", "Miejscowosc"},
                                    {"NAZWA_PEL", "PelnaNazwa"},
                                    {"KOD_KRAJU", "KodKraju"},
                                    {"EMAIL", "Email"},
                                    {"REGON", "REGON"},
                                    {"POWIAT", "Powiat"},
                                    {"GMINA", "Gmina"},
                                    {"ULICA", "Ulica"},
                                    {"NR_DOMU", "NrDomu"},
                                    {"NR_LOKALU", "NrLokalu"},
                                    {"KOD_POCZTOWY", "KodPocztowy"},
                                    {"POCZTA", "Poczta"}};
    cols.checkLength(QStringLiteral("NIP"), nip, QStringLiteral("NIP"));
    for (const Field &f : kFields)
        cols.checkLength(QString::fromLatin1(f.column), header(f.name), QString::fromLatin1(f.name));

    // Tax office and province through their dictionaries.
    int idUs = kUnknownOffice;
    {
        QSqlQuery q =
            run(db, QStringLiteral("SELECT ID FROM SLO_US WHERE NUMER_EDEK = ? ORDER BY ID ROWS 1"),
                {header("KodUrzedu")}, QStringLiteral("nie można odczytać słownika urzędów skarbowych"));
        if (q.next())
            idUs = q.value(0).toInt();
    }
    // The register shows the dictionary's province; the document keeps the
    // text as the file gives it.
    const QVariant wojewodztwo = ProvinceKey(db, header("Wojewodztwo"));

    int id = 0;
    {
        // Repeated on each attempt, so after a conflict it can find the company another store has
        // just committed. Zero stands for not found.
        QSqlQuery q = run(db, QStringLiteral("SELECT ID FROM JPKFIRMY WHERE NIP = ? ORDER BY ID ROWS 1"),
                          {nip}, QStringLiteral("nie można odszukać firmy"));
        if (q.next())
            id = q.value(0).toInt();
    }
    if (id == 0) {
        // The -1 is only sent along; the key used from here on is the one RETURNING gives.
        id = int(write(tr,
                       QStringLiteral("INSERT INTO JPKFIRMY (ID, NIP, ID_US) VALUES (-1, ?, ?) RETURNING ID"),
                       {nip, idUs}, QStringLiteral("baza danych odrzuciła nową firmę")));
        if (id == 0)
            throw TDocumentError(QStringLiteral("baza danych nie podała klucza nowej firmy"), false);
    }

    // The short name is the full name cut to what its column takes.
    QString shortName = header("PelnaNazwa");
    const int skr = cols.indexOf(QStringLiteral("NAZWA_SKR"));
    // With a column of 10, "ABCDEFGHI JKL" is cut to "ABCDEFGHI " and trimmed to "ABCDEFGHI". An
    // unknown column or a length of 0 leaves the name whole.
    if (skr >= 0 && cols.at(skr).length > 0 && shortName.size() > cols.at(skr).length)
        shortName = shortName.left(cols.at(skr).length).trimmed();
    // The sixteen values must stay in the order of the placeholders, with the company key last.
    write(
        tr,
        QStringLiteral("UPDATE JPKFIRMY SET MIEJSCOWOSC = ?, NAZWA_PEL = ?, NAZWA_SKR = ?, KOD_KRAJU = ?, "
                       "EMAIL = ?, REGON = ?, ID_US = ?, WOJEWODZTWO = ?, POWIAT = ?, GMINA = ?, ULICA = ?, "
                       "NR_DOMU = ?, NR_LOKALU = ?, KOD_POCZTOWY = ?, POCZTA = ? WHERE ID = ?"),
        {header("Miejscowosc"), header("PelnaNazwa"), shortName, header("KodKraju"), header("Email"),
         header("REGON"), idUs, wojewodztwo, header("Powiat"), header("Gmina"), header("Ulica"),
         header("NrDomu"), header("NrLokalu"), header("KodPocztowy"), header("Poczta"), id},
        QStringLiteral("baza danych odrzuciła dane firmy"));
    return id;
}

QVariant TAddDoc::ProvinceKey(const QSqlDatabase &db, const QString &name) {
    // " woj.  Mazowieckie" becomes "WOJ. MAZOWIECKIE", then loses its prefix and is compared as
    // "MAZOWIECKIE". At most one prefix is removed.
    QString wanted = name.simplified().toUpper();
    for (const QString &prefix : {QStringLiteral("WOJEWÓDZTWO "), QStringLiteral("WOJEWODZTWO "),
                                  QStringLiteral("WOJ. "), QStringLiteral("WOJ.")})
        if (wanted.startsWith(prefix)) {
            wanted = wanted.mid(prefix.size()).trimmed();
            break;
        }
    // A typed null, stored as NULL in WOJEWODZTWO; an unknown province does not stop the store.
    QVariant key(QMetaType::fromType<int>());
    if (wanted.isEmpty())
        return key;
    QSqlQuery q = run(db, QStringLiteral("SELECT ID, NAZWA FROM SLO_WOJ ORDER BY ID"), {},
                      QStringLiteral("nie można odczytać słownika województw"));
    while (q.next())
        if (q.value(1).toString().simplified().toUpper() == wanted)
            return q.value(0).toInt();
    return key;
}

// A JPK_V7 header names its period by year and month, and a person by
// name: the lines the company and the document are made from.
QStringList TAddDoc::v7HeaderLines(const QStringList &header) {
    auto h = [&](const char *name) {
        return TXmlDumper::lookup(header, QString::fromLatin1(name)).trimmed();
    };
    QStringList lines;
    bool okYear = false, okMonth = false;
    const int year = h("Rok").toInt(&okYear);
    const int month = h("Miesiac").toInt(&okMonth);
    // An unreadable month becomes 0, which makes the date invalid, so no period lines are added
    // and AddDocument reports the missing DataOd unless the header has its own.
    const QDate first(year, okMonth ? month : 0, 1);
    // Rok=2024 and Miesiac=2 give DataOd=2024-02-01; one month on and one day back gives
    // DataDo=2024-02-29, so month lengths and leap years need no special case.
    if (okYear && first.isValid())
        lines << QStringLiteral("DataOd=") + first.toString(QStringLiteral("yyyy-MM-dd"))
              << QStringLiteral("DataDo=") +
                     first.addMonths(1).addDays(-1).toString(QStringLiteral("yyyy-MM-dd"));
    // A full name already in the header wins. Trimming the joined text drops the stray space when
    // only one of the two names is present.
    if (h("PelnaNazwa").isEmpty()) {
        const QString person = QString(h("ImiePierwsze") + QLatin1Char(' ') + h("Nazwisko")).trimmed();
        if (!person.isEmpty())
            lines << QStringLiteral("PelnaNazwa=") + person;
    }
    return lines;
}

int TAddDoc::AddDocument(int idFirma, TFbTransaction &tr, const QString &typ) {
    auto date = [this](const char *name) {
        const QString text = TXmlDumper::lookup(Header, QString::fromLatin1(name)).trimmed();
        const QDate d = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
        // An empty field and a malformed date get different messages, but both count as a refusal
        // of the file.
        if (!d.isValid())
            throw TDocumentError(text.isEmpty()
                                     ? QStringLiteral("brak pola %1 w nagłówku").arg(QLatin1String(name))
                                     : QStringLiteral("pole %1 nagłówka: data \"%2\" nie ma postaci "
                                                      "rrrr-mm-dd")
                                           .arg(QLatin1String(name), text),
                                 true);
        return QDateTime(d, QTime(0, 0));
    };
    const QDateTime od = date("DataOd");
    const QDateTime to = date("DataDo");
    QDateTime now = QDateTime::currentDateTime();
    // Drops the milliseconds: 14:05:09.731 is stored as 14:05:09.
    now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    const int id = int(
        write(tr,
              QStringLiteral("INSERT INTO JPKDOKUMENTY (ID, CZY_ZAZNACZONO, ID_FIRMA, OKRES_OD, OKRES_DO, "
                             "TYP, DATA_UTWORZENIA) VALUES (-1, 0, ?, ?, ?, ?, ?) RETURNING ID"),
              {idFirma, od, to, typ, now}, QStringLiteral("baza danych odrzuciła dokument")));
    if (id == 0)
        throw TDocumentError(QStringLiteral("baza danych nie podała klucza dokumentu"), false);
    return id;
}
