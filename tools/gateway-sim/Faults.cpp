/*
 * Reads fault descriptions such as blob:slow=5 and keeps the active ones, keyed by stage. parse()
 * only checks the text; set() makes a fault active, and take() hands it to a request and counts it
 * down. mutex_ guards the table, as requests may use it from several threads at once.
 */
#include "Faults.h"

#include "Json.h"

std::optional<Faults::Fault> Faults::parse(const QString &text, QString *why) {
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    Fault f;
    // Without a colon left(-1) gives the whole text, so init alone becomes a stage with an empty
    // kind and is refused below.
    f.stage = text.left(colon).trimmed();
    const QString rest = colon < 0 ? QString() : text.mid(colon + 1);
    // Only the first = splits, so finish:body=a=b keeps a=b as its argument.
    const qsizetype eq = rest.indexOf(QLatin1Char('='));
    f.kind = (eq < 0 ? rest : rest.left(eq)).trimmed();
    f.arg = eq < 0 ? QString() : rest.mid(eq + 1); // kept as given: finish:body= {} has blanks on purpose

    static const QHash<QString, QStringList> known{
        {QStringLiteral("init"),
         {QStringLiteral("500"), QStringLiteral("html"), QStringLiteral("drop"),
          QStringLiteral("noblobname")}},
        {QStringLiteral("blob"), {QStringLiteral("500"), QStringLiteral("slow")}},
        {QStringLiteral("finish"), {QStringLiteral("500"), QStringLiteral("body")}},
        {QStringLiteral("status"),
         {QStringLiteral("html"), QStringLiteral("nocode"), QStringLiteral("code")}}};
    if (!known.value(f.stage).contains(f.kind)) {
        *why = QStringLiteral(
                   "nieznana usterka „%1” (znane: init:500, init:html, init:drop, init:noblobname, "
                   "blob:500, blob:slow=S, finish:500, finish:body=TEKST, status:html, status:nocode, "
                   "status:code=N)")
                   .arg(text);
        return std::nullopt;
    }
    bool numeric = true;
    const int n = f.arg.trimmed().toInt(&numeric);
    const bool needsNumber = f.kind == QLatin1String("slow") || f.kind == QLatin1String("code");
    // An empty argument is not a number, so blob:slow is refused, while init:html passes and
    // status:html=abc does not.
    if ((needsNumber && (!numeric || n < 0)) ||
        (f.kind == QLatin1String("html") && !f.arg.isEmpty() && !numeric)) {
        *why = QStringLiteral("usterka „%1” wymaga liczby po „=”").arg(text);
        return std::nullopt;
    }
    return f;
}

void Faults::set(const Fault &f) {
    std::lock_guard<std::mutex> lock(mutex_);
    faults_.insert(f.stage, f);
}

void Faults::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    faults_.clear();
}

std::optional<Faults::Fault> Faults::take(const QString &stage) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = faults_.find(stage);
    if (it == faults_.end())
        return std::nullopt;
    // Copied before the countdown, since erase() ends the life of the entry. With remaining 2, the
    // first call leaves 1 and the second removes the fault; -1 is never counted down.
    Fault f = *it;
    if (it->remaining > 0 && --it->remaining == 0)
        faults_.erase(it);
    return f;
}

QByteArray Faults::describe() const {
    std::lock_guard<std::mutex> lock(mutex_);
    JsonWriter w;
    w.beginArray();
    for (const Fault &f : faults_) {
        w.beginObject().key("Stage").value(f.stage).key("Fault").value(f.kind).key("Argument").value(f.arg);
        w.key("Remaining").value(qint64(f.remaining)).endObject();
    }
    w.endArray();
    return w.result();
}
