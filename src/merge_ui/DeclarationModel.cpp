/*
 * Presents the rebuild object's entries as table rows and turns edits into choices on that object.
 * The model keeps no copy: data reads entries, conflicts and differences anew on each call, and a
 * row number is a place in entries(). setData and setFromInput change the choices and end in
 * refresh, which recomputes and reports the whole table as changed. The object is held by
 * reference, so it must outlive the model.
 */
#include "merge_ui/DeclarationModel.h"

#include "forms/DeclarationRebuild.h"

#include <QBrush>
#include <QColor>

namespace {
using T = TFormDescription::Type;

// A value as the user reads it: amounts with blanks between thousands.
QString shown(const TDeclarationRebuild::Entry &e) {
    // The dash tells a position that is not written from one written with an amount of zero.
    if (!e.written)
        return QStringLiteral("—");
    if (TDeclarationRebuild::isAmount(e.position.type))
        return TDeclarationRebuild::displayAmount(e.amount, e.position.type == T::Amount ? 2 : 0);
    return e.text;
}

QString shownValue(T type, const QString &text) {
    if (text.isEmpty())
        return QStringLiteral("brak");
    // A file's text may not parse as money; it is then shown as it stands.
    if (TDeclarationRebuild::isAmount(type))
        if (const auto m = TMoney::parse(text.toStdString()))
            return TDeclarationRebuild::displayAmount(*m, type == T::Amount ? 2 : 0);
    return text;
}
} // namespace

TDeclarationModel::TDeclarationModel(TDeclarationRebuild &rebuild, QObject *parent)
    : QAbstractTableModel(parent), rebuild_(rebuild) {
    // Gives the first view its rows. Later recomputations go through refresh, so that views hear
    // of them.
    rebuild_.rebuild();
}

int TDeclarationModel::rowCount(const QModelIndex &parent) const {
    // Table cells have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : int(rebuild_.entries().size());
}

int TDeclarationModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TDeclarationModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case Position:
        return QStringLiteral("Poz.");
    case Caption:
        return QStringLiteral("Opis");
    case Value:
        return QStringLiteral("Wartość");
    case Source:
        return QStringLiteral("Źródło");
    case Differs:
        return QStringLiteral("Inaczej w plikach");
    default:
        return {};
    }
}

QVariant TDeclarationModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= rebuild_.entries().size())
        return {};
    const TDeclarationRebuild::Entry &e = rebuild_.entries()[index.row()];
    bool conflict = false;
    // Conflicts are matched by position name, so the mark, colour and tooltip below hold for the
    // whole row.
    for (const TDeclarationRebuild::Conflict &c : rebuild_.conflicts())
        conflict = conflict || c.name == e.position.name;
    // d.input is a place in inputs(). Two differences come out joined as "a.xml: 100; b.xml:
    // brak", the second file having no value.
    QStringList differs;
    for (const TDeclarationRebuild::Difference &d : e.differs)
        differs << QStringLiteral("%1: %2").arg(rebuild_.inputs()[d.input].name,
                                                shownValue(e.position.type, d.value));
    if (role == MarkRole)
        return conflict            ? QStringLiteral("conflict")
               : differs.isEmpty() ? QString()
                                   : QStringLiteral("differs");
    if (role == Qt::BackgroundRole) {
        // The order is the precedence: a conflict hides a difference, and a difference hides the
        // tint of editable cells, so a user's field that differs is yellow and not green.
        if (conflict)
            return QBrush(QColor(255, 205, 205));
        if (!differs.isEmpty())
            return QBrush(QColor(255, 240, 170));
        if (e.position.rule == TFormDescription::Rule::User && index.column() == Value)
            return QBrush(QColor(232, 246, 234));
        return {};
    }
    if (role == Qt::TextAlignmentRole && index.column() == Value)
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    if (role == Qt::ToolTipRole) {
        if (conflict)
            return QStringLiteral("Pliki podają różne wartości: wybierz jedną albo wpisz własną");
        if (!differs.isEmpty())
            return QString(QStringLiteral("Inaczej niż w deklaracji pliku: ") +
                           differs.join(QStringLiteral("; ")));
        return {};
    }
    // The editor gets the entry's own text and not the display form: an unwritten position opens
    // empty instead of with a dash.
    if (role == Qt::EditRole && index.column() == Value)
        return e.written ? e.text : QString();
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case Position:
        return e.position.name;
    case Caption:
        return e.position.caption;
    case Value:
        return shown(e);
    case Source:
        return rebuild_.sourceText(e);
    case Differs:
        return differs.join(QStringLiteral("; "));
    default:
        return {};
    }
}

Qt::ItemFlags TDeclarationModel::flags(const QModelIndex &index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // setData relies on this flag for its bounds check as well as for the rule, so the row test
    // must stay.
    if (index.isValid() && index.column() == Value && index.row() < rebuild_.entries().size() &&
        rebuild_.entries()[index.row()].position.rule == TFormDescription::Rule::User)
        f |= Qt::ItemIsEditable;
    return f;
}

QStringList TDeclarationModel::fileValues(int row) const {
    QStringList values;
    if (row < 0 || row >= rebuild_.entries().size())
        return values;
    const QString &name = rebuild_.entries()[row].position.name;
    // Trimmed, without empty values or repeats, in the order of the declaring inputs: "a", " a ",
    // "" and "b" give "a" and "b".
    for (int i : rebuild_.declaringInputs()) {
        const QString v = rebuild_.inputs()[i].values.value(name).trimmed();
        if (!v.isEmpty() && !values.contains(v))
            values << v;
    }
    return values;
}

int TDeclarationModel::rowOf(const QString &name) const {
    for (int i = 0; i < rebuild_.entries().size(); ++i)
        if (rebuild_.entries()[i].position.name == name)
            return i;
    return -1;
}

bool TDeclarationModel::setData(const QModelIndex &index, const QVariant &value, int role) {
    // flags leaves out the editable bit for an invalid index or a row past the end, so entries()
    // can be indexed below.
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    const TDeclarationRebuild::Entry &e = rebuild_.entries()[index.row()];
    // A copy, so the calls below that change the rebuild object do not depend on the entry staying
    // in place.
    const QString name = e.position.name;
    QString text = value.toString().trimmed();
    // Takes amounts as the table shows them: "1 234,50" becomes "1234.50".
    if (TDeclarationRebuild::isAmount(e.position.type))
        text.remove(QLatin1Char(' ')).replace(QLatin1Char(','), QLatin1Char('.'));
    // A value a file holds is that file's; anything else is typed.
    int from = -1;
    // Both sides are normalised by the field's type before they are compared, and the first
    // declaring input that matches wins. Empty text matches no file, so clearing a field reaches
    // setTyped as an empty value.
    for (int i : rebuild_.declaringInputs())
        if (!text.isEmpty() &&
            TDeclarationRebuild::normalised(e.position.type, rebuild_.inputs()[i].values.value(name)) ==
                TDeclarationRebuild::normalised(e.position.type, text)) {
            from = i;
            break;
        }
    if (from >= 0) {
        rebuild_.clearTyped(name);
        rebuild_.choose(name, from);
        // With input 0 asked for and a text that input 1 holds, from is 1: the choice of 1 is
        // recorded and the text is set as typed too.
        if (rebuild_.fromInput() >= 0 && rebuild_.fromInput() != from)
            rebuild_.setTyped(name, text); // one file asked for: another file's value counts as typed
    } else {
        rebuild_.setTyped(name, text);
    }
    refresh();
    return true;
}

void TDeclarationModel::setFromInput(int input) {
    rebuild_.setFromInput(input);
    refresh();
}

void TDeclarationModel::refresh() {
    // Recomputing comes first, as views may read the entries once dataChanged arrives. That signal
    // speaks of contents, not of rows coming or going, so the number of entries is taken to stay
    // the same.
    rebuild_.rebuild();
    emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
}
