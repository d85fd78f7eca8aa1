#include "jpkxml/XmlRowJoin.h"

#include "common/XmlEscape.h"
#include "jpkxml/XmlJoinOutput.h"
#include "jpkxml/XmlJoiner.h"

#include <charconv>
#include <cstdio>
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

// The partner of an amount field of a pair: +1 for the net amount, -1 for
// the tax amount, 0 when the field is in no pair.
int partnerOf(int n, const QList<QPair<int, int>> &pairs) {
    for (const auto &p : pairs) {
        if (p.first == n)
            return p.second - n;
        if (p.second == n)
            return p.first - n;
    }
    return 0;
}

std::string amountName(int n) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "K_%02d", n);
    return buf;
}

} // namespace

// Copies the rows of one section (sale or purchase) of every file, numbered
// through the whole group.
class TXmlRowJoin::RowWriter {
public:
    RowWriter(TXmlJoinOutput &out, const TFormDescription::Control &control, const TFormDescription &form,
              bool numberMarks)
        : out_(out), b_(out.buf()), rowName_(control.row.toStdString()),
          ctrlName_(control.element.toStdString()), lpName_(control.number.toStdString()),
          typAttribute_(form.rowTypAttribute), dropsZeros_(form.dropsZeroAmounts), pairs_(form.amountPairs),
          indent_(form.isV7() ? 2 : 1), numberMarks_(numberMarks) {}

    void startFile() {
        inside_ = tagOpen_ = done_ = false;
        rowDepth_ = 0;
    }
    bool done() const { return done_; }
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
        if (!l.attribute && l.name == rowName_) {
            if (inside_)
                closeRow();
            out_.tabs(indent_);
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
        if (inside_ && !l.attribute && l.depth <= rowDepth_ && l.name != ctrlName_)
            closeRow(); // the row section ended without its control element
        if (!inside_)
            return true;
        if (!l.attribute && l.name == ctrlName_) {
            closeRow();
            done_ = true; // the rest of the file holds nothing for this section
            return true;
        }
        if (l.attribute && l.name == "typ") {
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
        if (l.name == lpName_) {
            out_.tabs(indent_ + 1);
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
        const int n = dropsZeros_ ? amountNumber(l.name) : -2;
        if (n != -2) {
            const std::optional<bool> zero = n < 0 ? std::nullopt : isZeroAmount(l.value);
            if (!zero)
                return fail(l);
            if (*zero) {
                // A zero amount is left out, except that one of a pair stays
                // while its partner is not zero.
                const Line *partner = nullptr;
                const int step = partnerOf(n, pairs_);
                const bool paired = step != 0;
                if (step > 0 && after && after->name == amountName(n + step))
                    partner = after;
                else if (step < 0 && before && before->name == amountName(n + step))
                    partner = before;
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
        out_.element(indent_ + 1, l.name, l.value);
        return true;
    }

private:
    void closeRow() {
        if (tagOpen_) {
            b_ += '>';
            out_.endLine();
            tagOpen_ = false;
        }
        out_.tabs(indent_);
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
    std::string rowName_, ctrlName_, lpName_;
    bool typAttribute_;
    bool dropsZeros_;
    QList<QPair<int, int>> pairs_;
    int indent_;
    bool numberMarks_;
    long long lp_ = 1;
    bool inside_ = false;  // inside a row
    bool tagOpen_ = false; // "<Row" written, waiting for its typ attribute
    bool done_ = false;    // the control element was met
    int rowDepth_ = 0;
    QString failure_;
};

TXmlRowJoin::TXmlRowJoin(TXmlJoinOutput &sales, TXmlJoinOutput &purchases, const TFormDescription &form,
                         bool numberMarks)
    : sale_(std::make_unique<RowWriter>(sales, form.sale, form, numberMarks)),
      purchase_(std::make_unique<RowWriter>(purchases, form.purchase, form, numberMarks)) {}

TXmlRowJoin::~TXmlRowJoin() = default;

void TXmlRowJoin::startFile() {
    sale_->startFile();
    purchase_->startFile();
    havePrev_ = haveCur_ = false;
}

bool TXmlRowJoin::process(const Line *after) {
    const Line *before = havePrev_ ? &prev_ : nullptr;
    if (!sale_->process(cur_, before, after) || !purchase_->process(cur_, before, after)) {
        failure_ = !sale_->failure().isEmpty() ? sale_->failure() : purchase_->failure();
        return false;
    }
    return !(sale_->done() && purchase_->done());
}

bool TXmlRowJoin::item(const TXmlDumpItem &item) {
    if (failed())
        return false;
    next_.name.assign(item.name);
    TXmlJoiner::CleanValue(item.value, next_.value);
    next_.depth = item.depth;
    next_.attribute = item.attribute;
    next_.namespaceDecl = item.namespaceDecl;
    if (haveCur_) {
        if (!process(&next_))
            return false;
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
