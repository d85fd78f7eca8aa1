/*
 * Works out each position of a declaration from register totals, the input files' values and typed
 * values. The setters only record a choice; entries, conflicts and notes change when rebuild()
 * runs, which the constructor does once. rebuild() starts from empty lists and depends on the
 * order of its passes: rows and user fields, companions, formulas, defaults, texts with notes, and
 * last the comparison with the inputs. The form description is held by reference and must outlive
 * the object.
 */
#include "forms/DeclarationRebuild.h"

#include "forms/Formula.h"

namespace {
using T = TFormDescription::Type;
using R = TFormDescription::Rule;

// "K_20" gives 20, while "P_20" and "K_2a" give -1.
int kNumber(const QString &name) {
    if (!name.startsWith(QLatin1String("K_")))
        return -1;
    bool ok = false;
    const int n = name.mid(2).toInt(&ok);
    return ok ? n : -1;
}

// A field without a sum counts as zero, so a formula may name fields that no row carried.
TMoney lookupIn(const std::map<int, TMoney> &sums, const QString &name) {
    const auto it = sums.find(kNumber(name));
    return it == sums.end() ? TMoney() : it->second;
}
} // namespace

TDeclarationRebuild::TDeclarationRebuild(const TFormDescription &form, const TRegisterTotals &rows,
                                         const QList<Input> &inputs)
    : form_(form), rows_(rows), inputs_(inputs) {
    rebuild();
}

// Empty text is stored too: resolveUser asks whether the name is present, which tells a field left
// out on purpose from one never typed.
void TDeclarationRebuild::setTyped(const QString &name, const QString &value) {
    typed_.insert(name, value.trimmed());
}

void TDeclarationRebuild::clearTyped(const QString &name) {
    typed_.remove(name);
}

void TDeclarationRebuild::setFromInput(int input) {
    fromInput_ = input;
    chosen_.clear(); // one file for all: the choices made field by field start again
}

void TDeclarationRebuild::choose(const QString &name, int input) {
    chosen_.insert(name, input);
}

QList<int> TDeclarationRebuild::declaringInputs() const {
    QList<int> r;
    for (int i = 0; i < inputs_.size(); ++i)
        if (inputs_[i].hasDeclaration)
            r << i;
    return r;
}

bool TDeclarationRebuild::isAmount(T type) {
    return type == T::Amount || type == T::WholeAmount || type == T::WholeNonNegative ||
           type == T::WholeNonPositive;
}

TMoney TDeclarationRebuild::wholeZloty(const TMoney &amount) {
    const TMoney::Scaled unit = TMoney::kUnit;
    const TMoney::Scaled v = amount.scaled();
    // Rounding the magnitude and restoring the sign afterwards treats both signs alike: 12.50
    // gives 13, -12.50 gives -13 and -12.49 gives -12. Integer arithmetic keeps the half exact.
    const TMoney::Scaled mag = v < 0 ? -v : v;
    TMoney::Scaled whole = mag / unit;
    if (mag % unit >= unit / 2)
        ++whole;
    return TMoney::fromScaled((v < 0 ? -whole : whole) * unit);
}

QString TDeclarationRebuild::wholeText(const TMoney &amount) {
    return QString::fromStdString(wholeZloty(amount).format(0));
}

QString TDeclarationRebuild::displayAmount(const TMoney &amount, int decimals) {
    QString text = QString::fromStdString(amount.format(decimals));
    // The minus comes off before grouping, or "-123" would become "- 123".
    const bool negative = text.startsWith(QLatin1Char('-'));
    if (negative)
        text.remove(0, 1);
    QString whole = text.section(QLatin1Char('.'), 0, 0);
    const QString fraction = text.section(QLatin1Char('.'), 1);
    // Going from the right keeps the remaining positions valid after each insertion: in "1234567"
    // blanks go in at 4 and then at 1, giving "1 234 567".
    for (int i = int(whole.size()) - 3; i > 0; i -= 3)
        whole.insert(i, QLatin1Char(' '));
    QString r = (negative ? QStringLiteral("-") : QString()) + whole;
    if (!fraction.isEmpty())
        r += QLatin1Char(',') + fraction;
    return r;
}

// For amounts "12" and "12.00" come out the same, and empty text equals zero. An amount that does
// not parse stays as text, so it differs from every number.
QString TDeclarationRebuild::normalised(T type, const QString &text) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return isAmount(type) ? QString::fromStdString(TMoney().format(6)) : QString();
    if (isAmount(type))
        if (const auto m = TMoney::parse(t.toStdString()))
            return QString::fromStdString(m->format(6));
    return t;
}

// The pointer leads into entries_ and does not survive the next rebuild(). Null when the form has
// no such position.
const TDeclarationRebuild::Entry *TDeclarationRebuild::entry(const QString &name) const {
    for (const Entry &e : entries_)
        if (e.position.name == name)
            return &e;
    return nullptr;
}

bool TDeclarationRebuild::entryWritten(const QString &name) const {
    const Entry *e = entry(name);
    return e && e->written;
}

// A position that is unknown or not written counts as zero in the formulas.
TMoney TDeclarationRebuild::valueOf(const QString &name) const {
    const Entry *e = entry(name);
    return e && e->written ? e->amount : TMoney();
}

// The user's field: typed, from the chosen input, from the one input asked
// for, or from the inputs when they agree.
void TDeclarationRebuild::resolveUser(Entry &e) {
    const QString &name = e.position.name;
    // Empty text always means an unwritten field with no input, whatever source was asked for.
    auto take = [&](const QString &text, Source source, int input) {
        e.source = text.isEmpty() ? Source::Empty : source;
        e.written = !text.isEmpty();
        e.text = text;
        e.input = e.written ? input : -1;
    };
    if (typed_.contains(name)) {
        const QString t = typed_.value(name);
        take(t, Source::Typed, -1);
        if (t.isEmpty())
            e.source = Source::Typed; // typed away: left out on purpose
        return;
    }
    // One input asked for settles the field even when it lacks the value: the other files are not
    // consulted and no conflict is recorded. An index out of range falls through to the next rule.
    if (fromInput_ >= 0 && fromInput_ < inputs_.size()) {
        take(inputs_[fromInput_].values.value(name).trimmed(), Source::FromFile, fromInput_);
        return;
    }
    if (chosen_.contains(name)) {
        const int i = chosen_.value(name);
        if (i >= 0 && i < inputs_.size()) {
            take(inputs_[i].values.value(name).trimmed(), Source::FromFile, i);
            return;
        }
    }
    const QList<int> declaring = declaringInputs();
    QList<Difference> values;
    QStringList seen;
    // Values are compared normalised, so "100" and "100.00" agree, as do a missing amount and "0".
    // For a field that is not an amount, a missing value against "1" is a disagreement.
    for (int i : declaring) {
        const QString v = inputs_[i].values.value(name).trimmed();
        values << Difference{i, v};
        const QString n = normalised(e.position.type, v);
        if (!seen.contains(n))
            seen << n;
    }
    // The field stays unwritten until the user types a value, chooses an input or asks for one
    // input throughout.
    if (seen.size() > 1) {
        conflicts_ << Conflict{name, values};
        take(QString(), Source::Empty, -1);
        return;
    }
    // Agreeing values may still include empty ones: with "" and "0" for an amount, the "0" of the
    // second input is taken.
    for (const Difference &d : values)
        if (!d.value.isEmpty()) {
            take(d.value, Source::FromFile, d.input);
            return;
        }
    take(QString(), Source::Empty, -1);
}

void TDeclarationRebuild::rebuild() {
    entries_.clear();
    conflicts_.clear();
    notes_.clear();
    for (const TFormDescription::Position &pos : form_.declaration.positions) {
        Entry e;
        e.position = pos;
        entries_ << e;
    }
    // The rows first, then the user's fields, then the formulas, which read both.
    for (Entry &e : entries_) {
        const TFormDescription::Position &pos = e.position;
        if (pos.rule == R::Summed) {
            const int n = kNumber(pos.source);
            // Being written depends on whether the rows carried the field, not on its sum, so a
            // carried field that adds up to zero is still written.
            const bool carried =
                pos.fromSale ? rows_.saleFields.count(n) > 0 : rows_.purchaseFields.count(n) > 0;
            // The total is rounded once, not row by row: 10.40 and 10.40 make 20.80 and give 21,
            // where rounded rows would give 20.
            e.amount = wholeZloty(lookupIn(pos.fromSale ? rows_.sale : rows_.purchase, pos.source));
            e.written = carried;
            e.source = Source::Summed;
        } else if (pos.rule == R::Marked) {
            e.amount = wholeZloty(TFormula::parse(pos.source).evaluate([&](const QString &k) {
                return lookupIn(rows_.marked, k);
            }));
            // Any marked row is enough to write the position, even when its own formula gives
            // zero.
            e.written = rows_.anyMarked;
            e.source = Source::Marked;
        } else if (pos.rule == R::User) {
            resolveUser(e);
            if (isAmount(pos.type) && e.written) {
                // A user's amount is taken as it stands, without rounding. One that does not parse
                // keeps its text but counts as zero in the formulas, and a note says so.
                const auto m = TMoney::parse(e.text.toStdString());
                if (m)
                    e.amount = *m;
                else
                    notes_ << QStringLiteral("%1: \"%2\" nie jest kwotą").arg(pos.name, e.text);
            }
        }
    }
    // A field written brings its companion (the other of a pair, or the one it belongs to).
    for (bool changed = true; changed;) {
        // A companion may have a companion of its own, so the passes repeat until one changes
        // nothing. They must end, since written only turns from false to true here.
        changed = false;
        for (const Entry &e : entries_) {
            if (!e.written || e.position.companion.isEmpty())
                continue;
            // Only positions summed from rows are brought in, with the amount the first pass gave
            // them. User fields and formulas have their own rules for being written.
            for (Entry &c : entries_)
                if (c.position.name == e.position.companion && !c.written &&
                    (c.position.rule == R::Summed || c.position.rule == R::Marked)) {
                    c.written = true;
                    changed = true;
                }
        }
    }
    for (Entry &e : entries_) {
        const TFormDescription::Position &pos = e.position;
        if (pos.rule != R::Computed)
            continue;
        // Formulas run in the form's order. One that reads another computed position sees its
        // value only if that position stands earlier; a later one is still unwritten and counts as
        // zero.
        e.amount =
            wholeZloty(TFormula::parse(pos.source).evaluate([&](const QString &n) { return valueOf(n); }));
        e.source = Source::Computed;
        // P_53 is left out at zero unless P_54 is written, and P_62 follows P_53, so P_53 has to
        // stand before P_62 in the form.
        if (pos.name == QLatin1String("P_53"))
            e.written = !e.amount.isZero() || entryWritten(QStringLiteral("P_54"));
        else if (pos.name == QLatin1String("P_62"))
            e.written = entryWritten(QStringLiteral("P_53"));
        else
            e.written = true;
    }
    // The pouczenia are confirmed unless someone says otherwise.
    for (Entry &e : entries_)
        if (e.position.required && e.position.rule == R::User && !e.written && e.source == Source::Empty &&
            !typed_.contains(e.position.name)) {
            // A conflicting field also has the source Empty. Filling in the default would hide the
            // disagreement, so it is left for the user to settle.
            bool conflicting = false;
            for (const Conflict &c : conflicts_)
                conflicting = conflicting || c.name == e.position.name;
            if (!conflicting) {
                e.written = true;
                e.text = QStringLiteral("1");
                e.source = Source::Default;
            }
        }
    for (Entry &e : entries_) {
        // Amounts from rows and formulas get their text from the rounded value; a user's amount
        // keeps the text it was given.
        if (isAmount(e.position.type) && e.position.rule != R::User)
            e.text = e.written ? wholeText(e.amount) : QString();
        if (!e.written)
            continue;
        // A sign the schema refuses only adds a note: the value is neither changed nor dropped.
        if (e.position.type == T::WholeNonNegative && e.amount.isNegative())
            notes_ << QStringLiteral("%1 (%2) wychodzi ujemne: %3; schemat przyjmuje tylko zero albo więcej")
                          .arg(e.position.name, e.position.caption, displayAmount(e.amount, 0));
        if (e.position.type == T::WholeNonPositive && !e.amount.isNegative() && !e.amount.isZero())
            notes_ << QStringLiteral("%1 (%2) wychodzi dodatnie: %3; schemat przyjmuje tylko zero albo mniej")
                          .arg(e.position.name, e.position.caption, displayAmount(e.amount, 0));
    }
    // What the inputs' declarations say otherwise.
    for (Entry &e : entries_)
        for (int i : declaringInputs()) {
            // This needs the final texts, so it comes last. An unwritten position compares as
            // empty, so an amount of 0 in the input is no difference, nor is "1236.00" against
            // "1236".
            const QString theirs = inputs_[i].values.value(e.position.name).trimmed();
            const QString ours = e.written ? e.text : QString();
            if (normalised(e.position.type, theirs) != normalised(e.position.type, ours))
                e.differs << Difference{i, theirs};
        }
}

QString TDeclarationRebuild::sourceText(const Entry &e) const {
    switch (e.source) {
    case Source::Summed:
        // The skip mark has the form name=value, and only the part after the first equals sign is
        // shown.
        return QStringLiteral("suma %1").arg(e.position.source) +
               (e.position.fromSale && !form_.skipMark.isEmpty()
                    ? QStringLiteral(" (bez %1)").arg(form_.skipMark.section(QLatin1Char('='), 1))
                    : QString());
    case Source::Marked:
        return QStringLiteral("suma %1 z wierszy %2").arg(e.position.source, form_.declaration.markElement);
    case Source::Computed:
        return QStringLiteral("wzór: %1").arg(e.position.source);
    case Source::FromFile:
        return e.input >= 0 && e.input < inputs_.size()
                   ? QStringLiteral("z pliku %1").arg(inputs_[e.input].name)
                   : QStringLiteral("z pliku");
    case Source::Typed:
        return e.written ? QStringLiteral("wpisane") : QStringLiteral("pominięte");
    case Source::Default:
        return QStringLiteral("domyślnie");
    case Source::Empty:
        break;
    }
    // Only the source Empty gets here; the conflict list tells a field waiting for a choice from
    // one that nobody gave.
    for (const Conflict &c : conflicts_)
        if (c.name == e.position.name)
            return QStringLiteral("do wyboru: pliki się różnią");
    return QString();
}
