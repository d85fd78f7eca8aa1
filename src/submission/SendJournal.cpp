#include "submission/SendJournal.h"

#include "common/Error.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QSysInfo>
#include <QVariant>

#include <cerrno>
#include <csignal>

namespace {

// Room in the columns; the gateway's values are checked before they come.
constexpr int kTextLength = 2000;
constexpr int kWarningLength = 500;

const char *const kColumns = "ID, ID_DOKUMENTU, CZY_TESTOWA, BRAMKA, NR_REF, ETAP, STAN, DATA_START, "
                             "DATA_ZMIANY, LIMIT_SESJI, KOD, OPIS, BLAD, NR_REF_ORYGINALU, SKROT, PROCES, "
                             "UPO, UPO_UWAGA";

const struct {
    TSendJournal::State state;
    const char *name;
    const char *text;
} kStates[] = {
    {TSendJournal::State::Running, "W_TOKU", "w toku lub przerwana"},
    {TSendJournal::State::Failed, "BLAD", "przerwana błędem"},
    {TSendJournal::State::Sent, "WYSLANA", "wysłana, UPO oczekuje"},
    {TSendJournal::State::Filed, "PRZYJETA", "przyjęta, UPO zapisane"},
    {TSendJournal::State::Refused, "ODRZUCONA", "odrzucona przez bramkę"},
    {TSendJournal::State::Duplicate, "DUPLIKAT", "duplikat wcześniejszej wysyłki"},
    {TSendJournal::State::AwaitingSignature, "PODPIS", "czeka na podpis (profil zaufany)"},
};

TSendJournal::State stateOf(const QString &name) {
    for (const auto &s : kStates)
        if (name.trimmed() == QLatin1String(s.name))
            return s.state;
    return TSendJournal::State::Running;
}

void run(QSqlQuery &q) {
    if (!q.exec())
        throw TError(q.lastError().text());
}

QVariant nullText() {
    return QVariant(QMetaType(QMetaType::QString));
}

QVariant text(const QString &s, int length = kTextLength) {
    return s.isEmpty() ? nullText() : QVariant(s.left(length));
}

} // namespace

TSendJournal::TSendJournal(QSqlDatabase db) : db_(std::move(db)) {}

QString TSendJournal::stateName(State state) {
    for (const auto &s : kStates)
        if (s.state == state)
            return QLatin1String(s.name);
    return QString();
}

QString TSendJournal::stateText(State state) {
    for (const auto &s : kStates)
        if (s.state == state)
            return QString::fromUtf8(s.text);
    return QString();
}

QString TSendJournal::describe(const TAttempt &a) {
    if (a.state == State::Running && ownerGone(a.owner))
        return QStringLiteral("niedokończona (proces przerwany)");
    if (a.unfinished())
        return QStringLiteral("niedokończona");
    return stateText(a.state);
}

QString TSendJournal::processOwner() {
    return QSysInfo::machineHostName().left(60) + QLatin1Char(':') +
           QString::number(QCoreApplication::applicationPid());
}

bool TSendJournal::ownerGone(const QString &owner) {
    // host:pid, maybe followed by more (a claim's random part).
    const QStringList parts = owner.split(QLatin1Char(':'));
    if (parts.size() < 2 || parts[0] != QSysInfo::machineHostName().left(60))
        return false;
    bool ok = false;
    const qint64 pid = parts[1].toLongLong(&ok);
    if (!ok || pid <= 0)
        return false;
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

int TSendJournal::open(int document, bool test, const QString &gateway, const QString &digest) {
    QSqlQuery id(db_);
    id.setForwardOnly(true);
    if (!id.exec(QStringLiteral("SELECT GEN_ID(GEN_JPK_WYSYLKI_ID, 1) FROM RDB$DATABASE")) || !id.next())
        throw TError(id.lastError().text());
    const int attempt = id.value(0).toInt();
    QSqlQuery q(db_);
    q.prepare(QStringLiteral("INSERT INTO JPK_WYSYLKI (ID, ID_DOKUMENTU, CZY_TESTOWA, BRAMKA, ETAP, STAN, "
                             "DATA_START, DATA_ZMIANY, SKROT, PROCES) VALUES (?, ?, ?, ?, 0, 'W_TOKU', "
                             "CURRENT_TIMESTAMP, CURRENT_TIMESTAMP, ?, ?)"));
    q.addBindValue(attempt);
    q.addBindValue(document);
    q.addBindValue(test ? 1 : 0);
    q.addBindValue(text(gateway, 250));
    q.addBindValue(text(digest, 64));
    q.addBindValue(processOwner());
    run(q);
    return attempt;
}

void TSendJournal::touch(int attempt, const char *assignments, const QVariantList &values) {
    QSqlQuery q(db_);
    q.prepare(QStringLiteral("UPDATE JPK_WYSYLKI SET ") + QLatin1String(assignments) +
              QStringLiteral(", DATA_ZMIANY = CURRENT_TIMESTAMP WHERE ID = ?"));
    for (const QVariant &v : values)
        q.addBindValue(v);
    q.addBindValue(attempt);
    run(q);
}

void TSendJournal::setReference(int attempt, const QString &reference, int sessionTimeout) {
    touch(attempt, "NR_REF = ?, LIMIT_SESJI = ?, ETAP = 3", {reference, sessionTimeout});
    mirror(attempt);
}

void TSendJournal::setStage(int attempt, int stage) {
    if (stage >= 5)
        touch(attempt, "ETAP = ?, STAN = 'WYSLANA', BLAD = NULL", {stage});
    else
        touch(attempt, "ETAP = ?", {stage});
}

void TSendJournal::setFailed(int attempt, const QString &message) {
    touch(attempt, "STAN = 'BLAD', BLAD = ?", {text(message.trimmed())});
}

void TSendJournal::setAwaitingSignature(int attempt, const QString &note) {
    touch(attempt, "STAN = 'PODPIS', BLAD = ?", {text(note.trimmed())});
}

void TSendJournal::setDuplicate(int attempt, const QString &original, const QString &description) {
    touch(attempt, "STAN = 'DUPLIKAT', NR_REF_ORYGINALU = ?, OPIS = ?", {original, text(description)});
}

void TSendJournal::setStatus(int attempt, int code, const QString &description, State state) {
    touch(attempt, "KOD = ?, OPIS = ?, STAN = ?", {code, text(description), stateName(state)});
    mirror(attempt);
}

void TSendJournal::setReceipt(int attempt, const QString &description, const QByteArray &upo,
                              const QString &warning) {
    touch(attempt, "KOD = 200, OPIS = ?, STAN = 'PRZYJETA', UPO = ?, UPO_UWAGA = ?",
          {text(description), upo, text(warning, kWarningLength)});
    mirror(attempt);
}

int TSendJournal::recordOriginal(const TAttempt &duplicate, const QString &original) {
    if (const TAttempt known = byReference(original);
        known.found() && known.document == duplicate.document && known.test == duplicate.test)
        return known.id;
    const int attempt = open(duplicate.document, duplicate.test, duplicate.gateway, duplicate.digest);
    touch(attempt, "NR_REF = ?, ETAP = 5, STAN = 'WYSLANA', OPIS = ?",
          {original,
           QStringLiteral("Oryginał wskazany przez bramkę przy wysyłce %1")
               .arg(duplicate.reference.isEmpty() ? QStringLiteral("bez numeru") : duplicate.reference)});
    mirror(attempt);
    return attempt;
}

// The document's columns follow its latest production attempt that has a
// reference number; an older one's answer leaves them be.
void TSendJournal::mirror(int attempt) {
    const TAttempt a = load(attempt);
    if (!a.found() || a.test || a.reference.isEmpty())
        return;
    if (latestWithReference(a.document, false).id != a.id)
        return;
    // A 200 counts only with its receipt checked: a UPO that did not hold
    // leaves the code the document had.
    const bool keepStatus = a.code && *a.code == 200 && a.state != State::Filed;
    QSqlQuery q(db_);
    q.prepare(
        QStringLiteral("UPDATE JPKDOKUMENTY SET DATA_WYSYLKI = IIF(REF_WYSYLKI = ?, "
                       "COALESCE(DATA_WYSYLKI, CURRENT_TIMESTAMP), CURRENT_TIMESTAMP), REF_WYSYLKI = ?, "
                       "CZY_TESTOWA = 0, STATUS_UPO = IIF(? = 1, STATUS_UPO, ?) WHERE ID = ?"));
    q.addBindValue(a.reference);
    q.addBindValue(a.reference);
    q.addBindValue(keepStatus ? 1 : 0);
    q.addBindValue(a.code ? QVariant(QString::number(*a.code)) : nullText());
    q.addBindValue(a.document);
    run(q);
}

QList<TSendJournal::TAttempt> TSendJournal::select(const QString &where, const QVariantList &values) const {
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT ") + QLatin1String(kColumns) + QStringLiteral(" FROM JPK_WYSYLKI ") +
              where);
    for (const QVariant &v : values)
        q.addBindValue(v);
    run(q);
    QList<TAttempt> out;
    while (q.next()) {
        TAttempt a;
        a.id = q.value(0).toInt();
        a.document = q.value(1).toInt();
        a.test = q.value(2).toInt() == 1;
        a.gateway = q.value(3).toString();
        a.reference = q.value(4).toString().trimmed();
        a.stage = q.value(5).toInt();
        a.state = stateOf(q.value(6).toString());
        a.started = q.value(7).toDateTime();
        a.changed = q.value(8).toDateTime();
        a.sessionTimeout = q.value(9).toInt();
        if (!q.value(10).isNull())
            a.code = q.value(10).toInt();
        a.description = q.value(11).toString();
        a.error = q.value(12).toString();
        a.original = q.value(13).toString().trimmed();
        a.digest = q.value(14).toString();
        a.owner = q.value(15).toString();
        a.upo = q.value(16).toByteArray();
        a.upoWarning = q.value(17).toString();
        out << a;
    }
    return out;
}

TSendJournal::TAttempt TSendJournal::load(int attempt) const {
    return select(QStringLiteral("WHERE ID = ?"), {attempt}).value(0);
}

TSendJournal::TAttempt TSendJournal::latest(int document, bool test) const {
    return select(QStringLiteral("WHERE ID_DOKUMENTU = ? AND CZY_TESTOWA = ? ORDER BY ID DESC ROWS 1"),
                  {document, test ? 1 : 0})
        .value(0);
}

TSendJournal::TAttempt TSendJournal::awaitingSignature(int document, bool test) const {
    const TAttempt a = latest(document, test);
    return a.state == State::AwaitingSignature ? a : TAttempt();
}

TSendJournal::TAttempt TSendJournal::latestWithReference(int document, bool test) const {
    return select(QStringLiteral("WHERE ID_DOKUMENTU = ? AND CZY_TESTOWA = ? AND NR_REF IS NOT NULL ORDER "
                                 "BY ID DESC ROWS 1"),
                  {document, test ? 1 : 0})
        .value(0);
}

TSendJournal::TAttempt TSendJournal::byReference(const QString &reference) const {
    return select(QStringLiteral("WHERE NR_REF = ? ORDER BY ID DESC ROWS 1"), {reference.left(50)}).value(0);
}

QList<TSendJournal::TAttempt> TSendJournal::history(int document) const {
    return select(QStringLiteral("WHERE ID_DOKUMENTU = ? ORDER BY ID"), {document});
}

bool TSendJournal::hasProductionFiling(int document) const {
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT COUNT(*) FROM JPK_WYSYLKI WHERE ID_DOKUMENTU = ? AND CZY_TESTOWA = 0 "
                             "AND (KOD IN (120, 200) OR STAN = 'PRZYJETA')"));
    q.addBindValue(document);
    run(q);
    return q.next() && q.value(0).toInt() > 0;
}
