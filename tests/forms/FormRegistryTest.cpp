/*
 * Holds the table of forms against the schema files it describes, so that neither can be changed
 * alone. A small reader turns an XSD into a SchemaText: names in order, documentation, fixed
 * attribute values and the leading appinfo. The tests then compare namespaces, codes, field order
 * and the names used in formulas with what the registry says, first for the schemas in data/xsd
 * and then for the reference copies where these are present. The last test checks the lookups by
 * variant and by header.
 */
#include "forms/FormRegistry.h"
#include "common/TestHome.h"
#include "forms/Formula.h"
#include "jpkxml/JpkVariant.h"

#include <QFile>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace {
// The element declarations of a schema file: their names in document
// order under each named element, and the first documentation of each.
struct SchemaText {
    QString targetNamespace;
    // Names at any depth count, not just direct children, so a container lists what its inner
    // containers declare as well.
    QMap<QString, QStringList> children;         // element name -> the names declared inside it, in order
    QMap<QString, QString> docs;                 // element name -> documentation (first declaration)
    QMap<QString, QMap<QString, QString>> fixed; // element name -> attribute -> fixed value
    // Stays empty when the leading annotation has no appinfo text, and becomes "-" when the schema
    // doesn't begin with an annotation.
    QString firstAppinfo;
};

// Reads the schema in one pass, keeping a stack of the named elements that are open. A file that
// can't be opened gives an empty result, which the caller has to notice by its missing children.
SchemaText read(const QString &path) {
    SchemaText s;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return s;
    QXmlStreamReader r(&f);
    QStringList stack; // xs:element names, innermost last
    // Runs parallel to stack and holds the depth at which the element was opened. An end tag pops
    // the stack just when the depths agree, so sequences, types and elements without a name don't
    // disturb it.
    QList<int> depthOf;
    int depth = 0;
    bool inDoc = false, inAppinfo = false, first = true;
    QString docText;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            ++depth;
            const QStringView name = r.name();
            if (depth == 1)
                s.targetNamespace = r.attributes().value(QLatin1String("targetNamespace")).toString();
            // The first child of the root decides whether an appinfo is looked for. Anything but
            // an annotation stores "-", and since the check below wants an empty string, a later
            // appinfo is then ignored.
            if (depth == 2 && first) {
                first = false;
                if (name == QLatin1String("annotation")) {
                    // read on: the appinfo below it
                } else {
                    s.firstAppinfo = QStringLiteral("-");
                }
            }
            if (name == QLatin1String("appinfo") && s.firstAppinfo.isEmpty())
                inAppinfo = true;
            // An element that refers to another by ref has no name attribute and is passed over.
            if (name == QLatin1String("element") && r.attributes().hasAttribute(QLatin1String("name"))) {
                const QString n = r.attributes().value(QLatin1String("name")).toString();
                // Done before the push, so an element isn't listed under itself. With A around B
                // around C, the name C goes to both A and B.
                for (const QString &outer : stack)
                    s.children[outer].append(n);
                stack.append(n);
                depthOf.append(depth);
            }
            // The attribute belongs to the innermost open element, as KodFormularza with its
            // kodSystemowy.
            if (name == QLatin1String("attribute") && !stack.isEmpty() &&
                r.attributes().hasAttribute(QLatin1String("fixed")))
                s.fixed[stack.last()].insert(r.attributes().value(QLatin1String("name")).toString(),
                                             r.attributes().value(QLatin1String("fixed")).toString());
            if (name == QLatin1String("documentation")) {
                inDoc = true;
                docText.clear();
            }
        } else if (r.isCharacters()) {
            // The reader may deliver one text in several pieces, so they are collected until the
            // end tag.
            if (inDoc)
                docText += r.text();
            if (inAppinfo)
                s.firstAppinfo += r.text().trimmed();
        } else if (r.isEndElement()) {
            if (r.name() == QLatin1String("documentation")) {
                inDoc = false;
                // The first documentation of a name is kept and later ones are dropped; text
                // outside a named element is not stored. simplified() folds line breaks and
                // indentation into single spaces, without which the phrase checks below would fail
                // on wrapped text.
                if (!stack.isEmpty() && !s.docs.contains(stack.last()))
                    s.docs.insert(stack.last(), docText.simplified());
            }
            if (r.name() == QLatin1String("appinfo"))
                inAppinfo = false;
            // Must come before the depth is lowered, as the stored value is the depth of the tag
            // that is closing now.
            if (!depthOf.isEmpty() && depthOf.last() == depth) {
                depthOf.removeLast();
                stack.removeLast();
            }
            --depth;
        }
    }
    return s;
}

// Finds whole names: K_1 is not reported for a text that has K_10. The list is sorted as text, so
// K_10 precedes K_9; that does no harm as long as the other side goes through sorted().
QStringList namesIn(const QString &text, const QString &prefix) {
    QStringList r;
    const QRegularExpression re(QStringLiteral("\\b%1\\d+\\b").arg(prefix));
    for (auto it = re.globalMatch(text); it.hasNext();) {
        const QString n = it.next().captured(0);
        if (!r.contains(n))
            r << n;
    }
    std::sort(r.begin(), r.end());
    return r;
}

// Drops duplicates and sorts the way namesIn() does, which makes the two comparable.
QStringList sorted(QStringList l) {
    l.removeDuplicates();
    std::sort(l.begin(), l.end());
    return l;
}

// Takes a position's own name out of its documentation's names, because the formula on the other
// side doesn't contain it.
QStringList without(QStringList l, const QString &name) {
    l.removeAll(name);
    return l;
}

// Filters the containers out of a list of nested names and keeps the order. Pouczenia has no
// number, yet it is a position, so it is let through by name.
QStringList only(const QStringList &names, const QString &prefix) {
    QStringList r;
    for (const QString &n : names)
        if (n.startsWith(prefix) || n == QLatin1String("Pouczenia"))
            r << n;
    return r;
}
} // namespace

// Each description against the schema file it names (ours, in data/xsd):
// the namespace, the codes, the positions in order, the rows' fields in
// order, and every rule against the documentation it was built from.
TEST(FormRegistry, EveryDescriptionAgreesWithItsSchema) {
    // Adding a form means raising this number, and also the list of rebuilt forms below if its
    // schema is one.
    ASSERT_EQ(TFormRegistry::forms().size(), 9);
    for (const TFormDescription &form : TFormRegistry::forms()) {
        SCOPED_TRACE(form.key.toStdString());
        const SchemaText s = read(TestHome::sourceDir() + QStringLiteral("data/xsd/") + form.schemaFile);
        ASSERT_FALSE(s.children.isEmpty()) << "schema file missing";
        EXPECT_EQ(s.targetNamespace, form.ns);
        // Addresses are compared, so a lookup has to return the registry's own entry and not an
        // equal copy.
        EXPECT_EQ(TFormRegistry::byNamespace(form.ns), &form);
        EXPECT_EQ(TFormRegistry::byHeader(form.kodSystemowy, form.wariant), &form);
        EXPECT_EQ(s.fixed.value(QStringLiteral("KodFormularza")).value(QStringLiteral("kodSystemowy")),
                  form.kodSystemowy);
        EXPECT_EQ(s.fixed.value(QStringLiteral("KodFormularza")).value(QStringLiteral("wersjaSchemy")),
                  form.wersjaSchemy);
        for (const TFormDescription::Control *c : {&form.sale, &form.purchase}) {
            QStringList fields;
            for (const TFormDescription::Field &f : form.part(c->row)->fields)
                fields << f.name;
            EXPECT_EQ(fields, s.children.value(c->row)) << c->row.toStdString();
            // The control element must declare exactly the count and the total, in this order.
            EXPECT_EQ(s.children.value(c->element), (QStringList{c->count, c->total}));
            if (form.isV7()) { // our documentation names the fields of the formula
                // Compares which columns take part, not their signs: a plus turned into a minus
                // would pass here.
                EXPECT_EQ(namesIn(s.docs.value(c->total), QStringLiteral("K_")),
                          sorted(TFormula::parse(c->formula).names()))
                    << c->total.toStdString();
            }
        }
        // Rebuilt schemas say so; the ones equal to the Ministry's do not.
        const bool rebuilt = form.key == QLatin1String("JPK_V7M(2)") ||
                             form.key == QLatin1String("JPK_V7K(2)") ||
                             form.key == QLatin1String("JPK_V7K(3)");
        // Works in both directions: a missing mark on a rebuilt schema fails, and so does a mark
        // on another one.
        EXPECT_EQ(s.firstAppinfo == QLatin1String("taliron:rebuilt"), rebuilt);
        if (!form.hasDeclaration) {
            // A form said to have no declaration must have none in its schema either; the position
            // checks are then skipped.
            EXPECT_TRUE(s.children.value(QStringLiteral("Deklaracja")).isEmpty());
            continue;
        }
        EXPECT_EQ(s.fixed.value(QStringLiteral("KodFormularzaDekl")).value(QStringLiteral("kodSystemowy")),
                  form.declaration.kodSystemowy);
        QStringList positions;
        for (const TFormDescription::Position &p : form.declaration.positions)
            positions << p.name;
        EXPECT_EQ(positions, only(s.children.value(QStringLiteral("Deklaracja")), QStringLiteral("P_")));
        for (const TFormDescription::Position &p : form.declaration.positions) {
            SCOPED_TRACE(p.name.toStdString());
            const QString doc = s.docs.value(p.name);
            // The documentation is taken as the statement of the rule. For a sum it must name the
            // column and the kind of rows, with the FP exception on the sale side; for marked and
            // computed positions it must name the same fields as the formula.
            switch (p.rule) {
            case TFormDescription::Rule::Summed:
                EXPECT_TRUE(doc.contains(
                    QStringLiteral("suma %1 z %2")
                        .arg(p.source, p.fromSale ? QStringLiteral("wierszy sprzedaży (bez oznaczonych FP)")
                                                  : QStringLiteral("wierszy zakupu"))))
                    << doc.toStdString();
                EXPECT_TRUE(doc.contains(QStringLiteral("od 50 groszy podwyższa"))) << doc.toStdString();
                break;
            case TFormDescription::Rule::Marked:
                EXPECT_EQ(namesIn(doc, QStringLiteral("K_")), sorted(TFormula::parse(p.source).names()));
                EXPECT_TRUE(doc.contains(form.declaration.markElement));
                break;
            case TFormDescription::Rule::Computed:
                EXPECT_EQ(without(namesIn(doc, QStringLiteral("P_")), p.name),
                          sorted(TFormula::parse(p.source).names()))
                    << doc.toStdString();
                break;
            case TFormDescription::Rule::User:
                // A position left to the user must not be documented as a sum, or the rule in the
                // table would be the wrong one.
                EXPECT_FALSE(doc.contains(QStringLiteral("W deklaracji: suma")));
                break;
            }
        }
    }
}

// Where the Ministry's own file is at hand, the order of the positions and
// of the rows' fields is the one it publishes.
TEST(FormRegistry, PositionsAndRowsInTheMinistrysOrder) {
    const QString ref = TestHome::referenceDir();
    if (ref.isEmpty())
        GTEST_SKIP() << "the reference data (../shared/reference) is absent";
    int compared = 0;
    for (const TFormDescription &form : TFormRegistry::forms()) {
        // The reference data keeps the JPK_V7 schemas in a directory of their own.
        const QString dir = ref + (form.isV7() ? QStringLiteral("v7/xsd/") : QStringLiteral("xsd/"));
        if (!QFile::exists(dir + form.schemaFile))
            continue; // a rebuilt form: no published file
        SCOPED_TRACE(form.key.toStdString());
        const SchemaText s = read(dir + form.schemaFile);
        EXPECT_EQ(s.targetNamespace, form.ns);
        for (const TFormDescription::Control *c : {&form.sale, &form.purchase}) {
            QStringList fields;
            for (const TFormDescription::Field &f : form.part(c->row)->fields)
                fields << f.name;
            EXPECT_EQ(fields, s.children.value(c->row));
            if (c->published.isEmpty()) { // the Ministry's documentation names the fields of the formula
                EXPECT_EQ(namesIn(s.docs.value(c->total), QStringLiteral("K_")),
                          sorted(TFormula::parse(c->formula).names()))
                    << c->total.toStdString();
            }
        }
        if (form.hasDeclaration) {
            QStringList positions;
            for (const TFormDescription::Position &p : form.declaration.positions)
                positions << p.name;
            EXPECT_EQ(positions, only(s.children.value(QStringLiteral("Deklaracja")), QStringLiteral("P_")));
        }
        ++compared;
    }
    // Files that are absent are skipped in the loop, so without this count an incomplete reference
    // directory would pass with little or nothing compared. Nine forms less the three rebuilt ones
    // leave six.
    EXPECT_EQ(compared, 6); // JPK_VAT (1)-(3), V7M(1), V7K(1), V7M(3)
}

// The variant table the stored documents use, from the registry.
TEST(FormRegistry, KeepsTheJpkVatVariantTable) {
    const QString etd =
        QStringLiteral("http://crd.gov.pl/xml/schematy/dziedzinowe/mf/2016/01/25/eD/DefinicjeTypy/");
    EXPECT_EQ(TJpkVariant::find(1).ns, QStringLiteral("http://jpk.mf.gov.pl/wzor/2016/03/09/03094/"));
    EXPECT_EQ(TJpkVariant::find(1).etdNs, etd);
    EXPECT_EQ(TJpkVariant::find(2).ns, QStringLiteral("http://jpk.mf.gov.pl/wzor/2016/10/26/10261/"));
    EXPECT_EQ(TJpkVariant::find(2).etdNs, etd);
    EXPECT_EQ(TJpkVariant::find(3).ns, QStringLiteral("http://jpk.mf.gov.pl/wzor/2017/11/13/1113/"));
    EXPECT_TRUE(TJpkVariant::find(3).etdNs.isEmpty());
    // An unknown variant gives a null object that can be asked, not an error.
    EXPECT_TRUE(TJpkVariant::find(4).isNull());
    // A JPK_VAT header is told by its variant, a JPK_V7 one by its code too.
    EXPECT_EQ(TFormRegistry::byHeader(QStringLiteral("JPK_VAT (2)"), QStringLiteral("3"))->key,
              QStringLiteral("JPK_VAT(3)"));
    // The variant is matched as a number: "03" finds variant 3.
    EXPECT_EQ(TFormRegistry::byHeader(QStringLiteral("JPK_V7M (3)"), QStringLiteral("03"))->key,
              QStringLiteral("JPK_V7M(3)"));
    // JPK_V7M and JPK_V7K share variant 3, so here the code has to decide.
    EXPECT_EQ(TFormRegistry::byHeader(QStringLiteral("JPK_V7K (3)"), QStringLiteral("3"))->key,
              QStringLiteral("JPK_V7K(3)"));
    EXPECT_EQ(TFormRegistry::byHeader(QString(), QStringLiteral("5")), nullptr);
}
