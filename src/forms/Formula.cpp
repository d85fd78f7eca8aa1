/*
 * Parses a formula text once into a flat list of nodes and evaluates it as often as needed with
 * values from a lookup. Nodes refer to their operands by index, and operands are added before the
 * node that uses them, so the root comes last. For "K_16 + K_18 - K_35" the list is K_16, K_18,
 * Add(0,1), K_35, Subtract(2,3); with 100, 23 and 8 the result is 115. A text that fails to parse
 * evaluates to zero.
 */
#include "forms/Formula.h"

#include <stdexcept>

struct TFormula::Node {
    enum class Kind {
        Number,
        Name,
        Negate,
        Add,
        Subtract,
        Greater,
        GreaterEqual,
        Less,
        LessEqual,
        Equal,
        Choose
    };
    Kind kind = Kind::Number;
    TMoney value;
    QString name;
    // Indexes of the operands in the node list, -1 where the kind has none. Being indexes and not
    // pointers, they stay right when the list grows or the formula is copied.
    int a = -1, b = -1, c = -1;
};

// Recursive descent over the text; every node lands in the formula's list.
class TFormula::Parser {
public:
    Parser(const QString &text, TFormula &f) : t_(text), f_(f) {}

    // Returns the root's index, or -1 with the message in error. On success error is left as it
    // was. The position reported counts from 1 and is where reading stopped.
    int parse(QString *error) {
        const int n = choice();
        skip();
        // Text left over after a whole expression is an error too: "1 2" stops at the 2.
        if (error_.isEmpty() && pos_ < t_.size())
            fail(QStringLiteral("nieoczekiwany znak"));
        if (!error_.isEmpty()) {
            if (error)
                *error = QStringLiteral("%1 w pozycji %2 wzoru \"%3\"").arg(error_).arg(pos_ + 1).arg(t_);
            return -1;
        }
        return n;
    }

private:
    using K = Node::Kind;

    void skip() {
        while (pos_ < t_.size() && t_[pos_].isSpace())
            ++pos_;
    }
    bool take(const char *token) {
        skip();
        const QLatin1String tok(token);
        // Blanks are passed over even when the token is not there; otherwise a failed take() moves
        // nothing, so callers can try one token after another.
        if (!QStringView(t_).mid(pos_).startsWith(tok))
            return false;
        pos_ += tok.size();
        return true;
    }
    int fail(const QString &why) {
        // The first reason is kept, as it is the closest to the cause. The -1 travels up through
        // every caller.
        if (error_.isEmpty())
            error_ = why;
        return -1;
    }
    int add(K kind, int a = -1, int b = -1, int c = -1) {
        Node n;
        n.kind = kind;
        n.a = a;
        n.b = b;
        n.c = c;
        f_.nodes_.push_back(n);
        return int(f_.nodes_.size()) - 1;
    }

    // Loosest level of the grammar. Both branches are read by choice() again, so "a ? b : c ? d :
    // e" groups as a ? b : (c ? d : e).
    int choice() {
        const int cond = comparison();
        if (cond < 0 || !take("?"))
            return cond;
        const int yes = choice();
        if (yes < 0)
            return -1;
        if (!take(":"))
            return fail(QStringLiteral("brak \":\""));
        const int no = choice();
        return no < 0 ? -1 : add(K::Choose, cond, yes, no);
    }
    int comparison() {
        const int left = sum();
        if (left < 0)
            return -1;
        K kind;
        // The two-character signs are tried first; otherwise ">" would match the start of ">=" and
        // leave "=" behind as an unexpected character.
        if (take(">="))
            kind = K::GreaterEqual;
        else if (take("<="))
            kind = K::LessEqual;
        else if (take("=="))
            kind = K::Equal;
        else if (take(">"))
            kind = K::Greater;
        else if (take("<"))
            kind = K::Less;
        else
            return left;
        // One comparison per level: in "1 < 2 < 3" the second sign is left over and fails the
        // parse, unless parentheses group it.
        const int right = sum();
        return right < 0 ? -1 : add(kind, left, right);
    }
    int sum() {
        int left = unary();
        while (left >= 0) {
            K kind;
            if (take("+"))
                kind = K::Add;
            else if (take("-"))
                kind = K::Subtract;
            else
                break;
            const int right = unary();
            if (right < 0)
                return -1;
            // The result so far becomes the left operand, so 10 - 4 - 3 is (10 - 4) - 3 = 3.
            left = add(kind, left, right);
        }
        return left;
    }
    int unary() {
        // The sign binds tighter than a sum: "-K_1 + 2" is (-K_1) + 2.
        if (take("-")) {
            const int a = unary();
            return a < 0 ? -1 : add(K::Negate, a);
        }
        return primary();
    }
    int primary() {
        skip();
        if (take("(")) {
            const int inner = choice();
            if (inner < 0)
                return -1;
            if (!take(")"))
                return fail(QStringLiteral("brak \")\""));
            return inner;
        }
        if (pos_ >= t_.size())
            return fail(QStringLiteral("brak wyrażenia"));
        const QChar c = t_[pos_];
        if (c.isDigit()) {
            const int start = pos_;
            // Takes every digit and dot in a row and leaves it to TMoney::parse to accept or
            // refuse the result. A number has to start with a digit, so ".5" is an unexpected
            // character.
            while (pos_ < t_.size() && (t_[pos_].isDigit() || t_[pos_] == QLatin1Char('.')))
                ++pos_;
            const auto value = TMoney::parse(t_.mid(start, pos_ - start).toStdString());
            if (!value)
                return fail(QStringLiteral("błędna liczba"));
            const int n = add(K::Number);
            f_.nodes_[size_t(n)].value = *value;
            return n;
        }
        if (c.isLetter() || c == QLatin1Char('_')) {
            const int start = pos_;
            while (pos_ < t_.size() && (t_[pos_].isLetterOrNumber() || t_[pos_] == QLatin1Char('_')))
                ++pos_;
            const QString name = t_.mid(start, pos_ - start);
            const int n = add(K::Name);
            f_.nodes_[size_t(n)].name = name;
            // Each name is listed once, in order of first appearance, though every use has its own
            // node.
            if (!f_.names_.contains(name))
                f_.names_.append(name);
            return n;
        }
        return fail(QStringLiteral("nieoczekiwany znak"));
    }

    const QString &t_;
    TFormula &f_;
    int pos_ = 0;
    QString error_;
};

// Defined here because copying or destroying the node list needs the complete Node.
TFormula::TFormula() = default;
TFormula::~TFormula() = default;
TFormula::TFormula(const TFormula &other) = default;
TFormula &TFormula::operator=(const TFormula &other) = default;

TFormula TFormula::parse(const QString &text, QString *error) {
    TFormula f;
    f.text_ = text;
    // The parser keeps a reference to the formula's own text, which outlives it.
    Parser parser(f.text_, f);
    f.root_ = parser.parse(error);
    if (f.root_ < 0) {
        // Nodes and names read before the error are dropped, so a failed formula names no fields;
        // its text stays.
        f.nodes_.clear();
        f.names_.clear();
    }
    return f;
}

TMoney TFormula::evaluate(const Lookup &lookup) const {
    if (root_ < 0)
        return TMoney();
    return eval(root_, lookup);
}

TMoney TFormula::eval(int index, const Lookup &lookup) const {
    const Node &n = nodes_[size_t(index)];
    // Comparisons yield 1 or 0 as amounts, so they can stand wherever a number can.
    const auto truth = [](bool b) { return TMoney::fromUnits(b ? 1 : 0, 0); };
    using K = Node::Kind;
    switch (n.kind) {
    case K::Number:
        return n.value;
    case K::Name:
        // With no lookup given, every name counts as zero.
        return lookup ? lookup(n.name) : TMoney();
    case K::Negate:
        return -eval(n.a, lookup);
    case K::Add:
        return eval(n.a, lookup) + eval(n.b, lookup);
    case K::Subtract:
        return eval(n.a, lookup) - eval(n.b, lookup);
    case K::Greater:
        return truth(eval(n.a, lookup) > eval(n.b, lookup));
    case K::GreaterEqual:
        return truth(eval(n.a, lookup) >= eval(n.b, lookup));
    case K::Less:
        return truth(eval(n.a, lookup) < eval(n.b, lookup));
    case K::LessEqual:
        return truth(eval(n.a, lookup) <= eval(n.b, lookup));
    case K::Equal:
        return truth(eval(n.a, lookup) == eval(n.b, lookup));
    case K::Choose:
        // Any value but zero chooses the first branch, and only the chosen branch is evaluated.
        // "P_1 > 0 ? P_1 : 0" with P_1 at -5 compares to 0 and gives 0.
        return eval(n.a, lookup).isZero() ? eval(n.c, lookup) : eval(n.b, lookup);
    }
    return TMoney();
}
