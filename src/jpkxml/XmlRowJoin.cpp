#include "jpkxml/XmlRowJoin.h"

#include "common/XmlEscape.h"
#include "jpkxml/XmlJoinOutput.h"
#include "jpkxml/XmlJoiner.h"
#include "jpkxml/XmlParseError.h"

#include <QFileInfo>
#include <QList>
#include <QPair>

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

} // namespace

// Copies the rows of one section (sale or purchase) of every file, numbered
// through the whole group.
class TXmlRowJoin::RowWriter {
public:
    RowWriter(TXmlJoinOutput &out, bool sale, const TFormDescription::Control &control,
              const TFormDescription &form, bool numberMarks)
        : out_(out), b_(out.buf()), sale_(sale), rowName_(control.row.toStdString()),
          lpName_(control.number.toStdString()), typAttribute_(form.rowTypAttribute),
          dropsZeros_(form.dropsZeroAmounts), pairs_(form.amountPairs), indent_(form.isV7() ? 2 : 1),
          numberMarks_(numberMarks) {}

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
        const int n = dropsZeros_ ? l.amount : -2;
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
                if (step > 0 && after && isAmount(*after, n + step))
                    partner = after;
                else if (step < 0 && before && isAmount(*before, n + step))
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
    // The line is named K_NN with this NN, exactly.
    static bool isAmount(const Line &l, int n) { return l.amount == n && l.name.size() == 4; }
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
                       .arg(QString::fromUtf8(l.name.data(), qsizetype(l.name.size())),
                            QString::fromUtf8(l.value.data(), qsizetype(l.value.size())));
        return false;
    }

    TXmlJoinOutput &out_;
    std::string &b_;
    bool sale_;
    std::string rowName_, lpName_;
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
    : salesOut_(sales), purchasesOut_(purchases),
      sale_(std::make_unique<RowWriter>(sales, true, form.sale, form, numberMarks)),
      purchase_(std::make_unique<RowWriter>(purchases, false, form.purchase, form, numberMarks)),
      names_{{form.sale.row.toStdString(), Kind::Row, true},
             {form.sale.element.toStdString(), Kind::Ctrl, true},
             {form.sale.number.toStdString(), Kind::Lp, true},
             {form.purchase.row.toStdString(), Kind::Row, false},
             {form.purchase.element.toStdString(), Kind::Ctrl, false},
             {form.purchase.number.toStdString(), Kind::Lp, false},
             {"typ", Kind::Typ, false}},
      dropsZeros_(form.dropsZeroAmounts) {
    for (int n = 0; n < int(netOfPair_.size()); ++n)
        netOfPair_[size_t(n)] = partnerOf(n, form.amountPairs) > 0;
}

TXmlRowJoin::~TXmlRowJoin() = default;

void TXmlRowJoin::startFile() {
    sale_->startFile();
    purchase_->startFile();
    havePrev_ = haveHeld_ = false;
}

void TXmlRowJoin::classify(Line &l) const {
    const std::string_view n = l.name;
    l.kind = Kind::Other;
    l.sale = false;
    // The form's few names that matter: sizes first, as most lines differ there.
    for (const Name &m : names_) {
        if (m.text.size() == n.size() && m.text == n) {
            l.kind = m.kind;
            l.sale = m.sale;
            break;
        }
    }
    l.amount = amountNumber(n);
}

bool TXmlRowJoin::waitsForNext(const Line &l) const {
    // Only a net amount whose tax follows can wait: most lines end at the first test.
    if (!dropsZeros_ || l.amount < 0 || size_t(l.amount) >= netOfPair_.size() ||
        !netOfPair_[size_t(l.amount)])
        return false;
    const std::optional<bool> zero = isZeroAmount(l.value);
    return zero && *zero;
}

bool TXmlRowJoin::process(const Line &cur, const Line *before, const Line *after) {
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
    Line &l = *now_;
    l.name = item.name;
    l.value = TXmlJoiner::Cleaned(item.value, l.store);
    l.depth = item.depth;
    l.attribute = item.attribute;
    l.namespaceDecl = item.namespaceDecl;
    classify(l);
    if (haveHeld_) {
        haveHeld_ = false;
        if (!process(*held_, havePrev_ ? prev_ : nullptr, &l))
            return false;
        std::swap(prev_, held_);
        havePrev_ = true;
    }
    if (waitsForNext(l)) {
        l.keep(); // the walk's text moves on before the next line comes
        std::swap(held_, now_);
        haveHeld_ = true;
        return true;
    }
    const bool more = process(l, havePrev_ ? prev_ : nullptr, nullptr);
    // The zero rule of the next line may look back at this one's amount.
    if (l.amount != -2)
        l.keep();
    else
        l.value = {};
    std::swap(prev_, now_);
    havePrev_ = true;
    return more;
}

bool TXmlRowJoin::endFile() {
    if (failed())
        return false;
    if (haveHeld_ && !(sale_->done() && purchase_->done())) {
        haveHeld_ = false;
        if (!process(*held_, havePrev_ ? prev_ : nullptr, nullptr) && failed())
            return false;
    }
    sale_->endFile();
    purchase_->endFile();
    return true;
}

QString TXmlRowJoin::readFiles(const QStringList &files, qint64 &done, qint64 total,
                               const std::function<void(qint64, qint64)> &progress,
                               const std::function<void(const TXmlDumpItem &)> &see,
                               const std::function<void()> &fileRead) {
    for (const QString &file : files) {
        startFile();
        const qint64 base = done;
        TXmlParseError pe;
        bool rowsWanted = true;
        const bool read = TXmlStream::walk(
            file, TXmlStream::Mode::Full,
            [&](const TXmlDumpItem &line) {
                if (!see)
                    return item(line);
                see(line);
                rowsWanted = rowsWanted && item(line);
                return rowsWanted || !failed();
            },
            &pe,
            [&](qint64 bytes) {
                if (progress)
                    progress(base + bytes, total);
            });
        if (failed() || (read && !endFile()))
            return failure_;
        if (!read)
            return QStringLiteral("%1: %2").arg(QFileInfo(file).fileName(), pe.positionMessage());
        if (fileRead)
            fileRead();
        done = base + QFileInfo(file).size();
        if (progress)
            progress(done, total);
        if (!salesOut_.flush() || !purchasesOut_.flush())
            return salesOut_.failed() ? salesOut_.errorString() : purchasesOut_.errorString();
    }
    return QString();
}
