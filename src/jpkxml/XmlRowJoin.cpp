#include "jpkxml/XmlRowJoin.h"

#include "common/XmlEscape.h"
#include "jpkxml/XmlJoinOutput.h"
#include "jpkxml/XmlJoiner.h"

#include <charconv>
#include <optional>
#include <string_view>

namespace {
// A decimal number with "." as separator; nullopt when it is not one.
std::optional<bool> isZeroAmount(std::string_view v) {
    if (!v.empty() && (v.front() == '-' || v.front() == '+'))
        v.remove_prefix(1);
    bool digits = false, dot = false, zero = true;
    for (char c : v) {
        if (c >= '0' && c <= '9') {
            digits = true;
            if (c != '0')
                zero = false;
        } else if (c == '.' && !dot) {
            dot = true;
        } else {
            return std::nullopt;
        }
    }
    if (!digits)
        return std::nullopt;
    return zero;
}

// The number N of an amount field K_N; -1 when the name is not K_ and two digits.
int amountNumber(std::string_view name) {
    if (name.size() < 4 || name.substr(0, 2) != "K_")
        return -2; // not an amount field
    int n = -1;
    const auto r = std::from_chars(name.data() + 2, name.data() + 4, n);
    return r.ec == std::errc() && r.ptr == name.data() + 4 ? n : -1;
}

// The purchase pairs are numbered one lower in variant 1 (K_42/K_43,
// K_44/K_45); there the schema wants both fields of a pair or neither.
bool isNetOfPair(int n, int wariant) {
    if (wariant == 1 && (n == 42 || n == 44))
        return true;
    if (wariant == 1 && (n == 43 || n == 45))
        return false;
    switch (n) {
    case 15:
    case 17:
    case 19:
    case 23:
    case 25:
    case 27:
    case 29:
    case 32:
    case 34:
    case 43:
    case 45:
        return true;
    default:
        return false;
    }
}

bool isTaxOfPair(int n, int wariant) {
    return isNetOfPair(n - 1, wariant);
}

} // namespace

// Copies the rows of one section (sale or purchase) of every file, numbered
// through the whole group.
class TXmlRowJoin::RowWriter {
public:
    RowWriter(TXmlJoinOutput &out, bool sale, bool typAttribute, int wariant, bool numberMarks)
        : out_(out), b_(out.buf()), sale_(sale), rowName_(sale ? "SprzedazWiersz" : "ZakupWiersz"),
          lpName_(sale ? "LpSprzedazy" : "LpZakupu"), typAttribute_(typAttribute), numberMarks_(numberMarks),
          wariant_(wariant) {}

    void startFile() {
        inside_ = tagOpen_ = done_ = false;
        rowDepth_ = 0;
    }
    bool done() const { return done_; }
    // Whether line l can change anything here: outside a row only the
    // start of one of its own rows does.
    bool concerns(const Line &l) const {
        return !done_ && (inside_ || (l.kind == Kind::Row && l.sale == sale_));
    }
    // The file ended: a row still open is closed.
    void endFile() {
        if (inside_)
            closeRow();
    }
    const QString &failure() const { return failure_; }

    // Handles line l knowing its neighbours in the dump; false on a value
    // that cannot be written (failure() says which).
    bool process(const Line &l, const Line *before, const Line *after) {
        if (done_)
            return true;
        const bool mine = l.sale == sale_;
        if (!l.attribute && l.kind == Kind::Row && mine) {
            if (inside_)
                closeRow();
            out_.tabs(1);
            b_ += '<';
            b_ += rowName_;
            if (typAttribute_) {
                tagOpen_ = true; // the typ attribute follows
            } else {
                b_ += '>';
                out_.endLine();
            }
            inside_ = true;
            rowDepth_ = l.depth;
            return true;
        }
        const bool ctrl = l.kind == Kind::Ctrl && mine;
        if (inside_ && !l.attribute && l.depth <= rowDepth_ && !ctrl)
            closeRow(); // the row section ended without its control element
        if (!inside_)
            return true;
        if (!l.attribute && ctrl) {
            closeRow();
            done_ = true; // the rest of the file holds nothing for this section
            return true;
        }
        if (l.attribute && l.kind == Kind::Typ) {
            if (tagOpen_) {
                b_ += " typ=\"";
                XmlEscape::append(b_, l.value, XmlEscape::Context::Attribute);
                b_ += "\">";
                out_.endLine();
                tagOpen_ = false;
            }
            return true;
        }
        if (l.namespaceDecl)
            return true; // a namespace declaration on a row
        if (tagOpen_) {  // a row without typ: the start tag must still be closed
            b_ += '>';
            out_.endLine();
            tagOpen_ = false;
        }
        if (l.kind == Kind::Lp && mine) {
            out_.tabs(2);
            b_ += '<';
            b_ += lpName_;
            b_ += '>';
            if (numberMarks_)
                b_ += TXmlJoinOutput::kNumberMark;
            else
                b_ += std::to_string(lp_++);
            b_ += "</";
            b_ += lpName_;
            b_ += '>';
            out_.endLine();
            return true;
        }
        const int n = l.amount;
        if (n != -2) {
            const std::optional<bool> zero = n < 0 ? std::nullopt : isZeroAmount(l.value);
            if (!zero)
                return fail(l);
            if (*zero) {
                // A zero amount is left out, except that one of a pair stays
                // while its partner is not zero.
                const Line *partner = nullptr;
                bool paired = false;
                if (isNetOfPair(n, wariant_)) {
                    paired = true;
                    if (after && isAmount(*after, n + 1))
                        partner = after;
                } else if (isTaxOfPair(n, wariant_)) {
                    paired = true;
                    if (before && isAmount(*before, n - 1))
                        partner = before;
                }
                bool keep = paired && !partner;
                if (partner) {
                    const std::optional<bool> partnerZero = isZeroAmount(partner->value);
                    if (!partnerZero)
                        return fail(*partner);
                    keep = !*partnerZero;
                }
                if (!keep)
                    return true;
            }
        }
        out_.element(2, l.name, l.value);
        return true;
    }

private:
    // The line is named K_NN with this NN, exactly.
    static bool isAmount(const Line &l, int n) { return l.amount == n && l.name.size() == 4; }
    void closeRow() {
        if (tagOpen_) {
            b_ += '>';
            out_.endLine();
            tagOpen_ = false;
        }
        out_.tabs(1);
        b_ += "</";
        b_ += rowName_;
        b_ += '>';
        out_.endLine();
        inside_ = false;
    }
    bool fail(const Line &l) {
        failure_ = QStringLiteral("Kwota nie jest liczbą: %1=%2")
                       .arg(QString::fromStdString(l.name), QString::fromStdString(l.value));
        return false;
    }

    TXmlJoinOutput &out_;
    std::string &b_;
    bool sale_;
    std::string_view rowName_, lpName_;
    bool typAttribute_;
    bool numberMarks_;
    int wariant_;
    long long lp_ = 1;
    bool inside_ = false;  // inside a row
    bool tagOpen_ = false; // "<Row" written, waiting for its typ attribute
    bool done_ = false;    // the control element was met
    int rowDepth_ = 0;
    QString failure_;
};

TXmlRowJoin::TXmlRowJoin(TXmlJoinOutput &sales, TXmlJoinOutput &purchases, int wariant, bool numberMarks)
    : sale_(std::make_unique<RowWriter>(sales, true, wariant != 3, wariant, numberMarks)),
      purchase_(std::make_unique<RowWriter>(purchases, false, wariant != 3, wariant, numberMarks)) {}

TXmlRowJoin::~TXmlRowJoin() = default;

void TXmlRowJoin::startFile() {
    sale_->startFile();
    purchase_->startFile();
    havePrev_ = haveCur_ = false;
}

void TXmlRowJoin::classify(Line &l) {
    const std::string_view n = l.name;
    l.kind = Kind::Other;
    l.sale = false;
    switch (n.size()) {
    case 3:
        if (n == "typ")
            l.kind = Kind::Typ;
        break;
    case 8:
        if (n == "LpZakupu")
            l.kind = Kind::Lp;
        break;
    case 9:
        if (n == "ZakupCtrl")
            l.kind = Kind::Ctrl;
        break;
    case 11:
        if (n == "ZakupWiersz") {
            l.kind = Kind::Row;
        } else if (n == "LpSprzedazy") {
            l.kind = Kind::Lp;
            l.sale = true;
        }
        break;
    case 12:
        if (n == "SprzedazCtrl") {
            l.kind = Kind::Ctrl;
            l.sale = true;
        }
        break;
    case 14:
        if (n == "SprzedazWiersz") {
            l.kind = Kind::Row;
            l.sale = true;
        }
        break;
    }
    l.amount = amountNumber(n);
}

bool TXmlRowJoin::process(const Line *after) {
    const Line *before = havePrev_ ? prev_ : nullptr;
    const Line &cur = *cur_;
    if ((sale_->concerns(cur) && !sale_->process(cur, before, after)) ||
        (purchase_->concerns(cur) && !purchase_->process(cur, before, after))) {
        failure_ = !sale_->failure().isEmpty() ? sale_->failure() : purchase_->failure();
        return false;
    }
    return !(sale_->done() && purchase_->done());
}

bool TXmlRowJoin::item(const TXmlDumpItem &item) {
    if (failed())
        return false;
    Line &l = *next_;
    l.name.assign(item.name);
    TXmlJoiner::CleanValue(item.value, l.value);
    l.depth = item.depth;
    l.attribute = item.attribute;
    l.namespaceDecl = item.namespaceDecl;
    classify(l);
    if (haveCur_) {
        if (!process(next_))
            return false;
        // prev <- cur <- next, and the old prev is the next one to fill
        std::swap(prev_, cur_);
        havePrev_ = true;
    }
    std::swap(cur_, next_);
    haveCur_ = true;
    return true;
}

bool TXmlRowJoin::endFile() {
    if (failed())
        return false;
    if (haveCur_ && !(sale_->done() && purchase_->done()) && !process(nullptr))
        return false;
    sale_->endFile();
    purchase_->endFile();
    return true;
}
