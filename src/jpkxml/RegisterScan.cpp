/*
 * Sums up the register rows of a file while its walk goes past, as a small state machine. Each
 * line goes to item in document order and is used according to the current state: header, open
 * row, control or declaration. No line marks the end of an element, so the next element at the
 * same or a lesser depth closes the open one, and endRow then books what the row collected.
 * Amounts gather in flat tables that finish turns into the maps of the totals. The form
 * description is held by reference and must outlive the scan.
 */
#include "jpkxml/RegisterScan.h"

#include <charconv>

namespace {
std::string utf8(const QString &s) {
    return s.toStdString();
}

QString qs(std::string_view v) {
    return QString::fromUtf8(v.data(), qsizetype(v.size()));
}

// "K_20" -> 20, "K_360" -> 360; -1 for any other name.
int amountField(std::string_view name) {
    if (name.size() < 3 || name[0] != 'K' || name[1] != '_')
        return -1;
    int n = -1;
    const auto r = std::from_chars(name.data() + 2, name.data() + name.size(), n);
    // The whole rest of the name must be the number: K_20a stops early and a value too big for an
    // int sets ec, and both give -1.
    return r.ec == std::errc() && r.ptr == name.data() + name.size() ? n : -1;
}

std::string_view trimmed(std::string_view v) {
    // Where char is signed, UTF-8 bytes above 127 would compare as negative without the cast, and
    // Polish letters would be stripped off the ends.
    while (!v.empty() && static_cast<unsigned char>(v.front()) <= ' ')
        v.remove_prefix(1);
    while (!v.empty() && static_cast<unsigned char>(v.back()) <= ' ')
        v.remove_suffix(1);
    return v;
}

// The issuer part of a KSeF number when it is a NIP (ten digits); empty otherwise.
std::string_view issuerNip(std::string_view number) {
    const size_t dash = number.find('-');
    // Without a dash find gives npos and substr keeps the whole text, so a bare ten-digit number
    // passes too.
    const std::string_view id = number.substr(0, dash);
    if (id.size() != 10)
        return {};
    for (char c : id)
        if (c < '0' || c > '9')
            return {};
    return id;
}

// A counterparty's tax number as a NIP: letters of a PL prefix and
// separators dropped; empty when it is not ten digits then. r is the
// caller's, so that no row allocates.
void nipOf(std::string_view party, std::string &r) {
    r.clear();
    for (char c : party)
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
            r += c;
    // "PL 123-456-78-90" has become PL1234567890, twelve characters, and loses its prefix here;
    // DE123456789 keeps its letters, is eleven long and ends up empty.
    if (r.size() == 12 && (r[0] == 'P' || r[0] == 'p') && (r[1] == 'L' || r[1] == 'l'))
        r.erase(0, 2);
    if (r.size() != 10) {
        r.clear();
        return;
    }
    for (char c : r)
        if (c < '0' || c > '9') {
            r.clear();
            return;
        }
}
} // namespace

TRegisterScan::TRegisterScan(const TFormDescription &form) : form_(form) {
    saleRow_ = utf8(form.sale.row);
    purchaseRow_ = utf8(form.purchase.row);
    saleCtrl_ = utf8(form.sale.element);
    purchaseCtrl_ = utf8(form.purchase.element);
    saleCount_ = utf8(form.sale.count);
    saleTotal_ = utf8(form.sale.total);
    purchaseCount_ = utf8(form.purchase.count);
    purchaseTotal_ = utf8(form.purchase.total);
    // The skip mark reads name=value; the second call takes everything after the first "=", so the
    // value may itself hold one.
    skipElement_ = utf8(form.skipMark.section(QLatin1Char('='), 0, 0));
    skipValue_ = utf8(form.skipMark.section(QLatin1Char('='), 1));
    markElement_ = utf8(form.declaration.markElement);
    markWith_ = utf8(form.declaration.markWith);
    ksef_ = utf8(form.ksefNumber);
    saleDocument_ = utf8(form.sale.document);
    purchaseDocument_ = utf8(form.purchase.document);
    saleParty_ = utf8(form.sale.party);
    purchaseParty_ = utf8(form.purchase.party);
    for (const QString &m : form.attentionMarks)
        attention_.push_back(utf8(m));
    // These vectors run parallel to attention_, index for index.
    flagged_.assign(attention_.size(), false);
    attentionRows_[0].assign(attention_.size(), 0);
    attentionRows_[1].assign(attention_.size(), 0);
}

bool TRegisterScan::item(const TXmlDumpItem &item) {
    const std::string_view name = item.name;
    if (item.attribute) {
        // Attributes and elements share one header map, in which the first value under a name
        // wins.
        if (where_ == Where::Head && !item.namespaceDecl && item.depth > 0) {
            const QString key = qs(name);
            if (!totals_.header.contains(key))
                totals_.header.insert(key, qs(trimmed(item.value)));
        }
        return true;
    }
    // Closing comes before the names are looked at, because the line that ends one row is often
    // the one that opens the next.
    if (where_ == Where::Row && item.depth <= depth_)
        endRow();
    // Past collects nothing by itself, so elements after a closed control or declaration cannot
    // slip into the header.
    if ((where_ == Where::Control || where_ == Where::Declaration) && item.depth <= depth_)
        where_ = Where::Past;

    if (name == saleRow_ || name == purchaseRow_) {
        where_ = Where::Row;
        depth_ = item.depth;
        sale_ = name == saleRow_;
        // Anything left over from the previous row would be booked to this one.
        amounts_.clear();
        skipped_ = marked_ = markedWith_ = false;
        flagged_.assign(attention_.size(), false);
        number_.clear();
        party_.clear();
        document_.clear();
        return true;
    }
    if (where_ == Where::Row) {
        // Only direct children of the row are its fields; deeper elements are passed over.
        if (item.depth != depth_ + 1)
            return true;
        if (const int n = amountField(name); n >= 0) {
            // An amount that does not parse is left out of the sums, yet its row still counts.
            if (const auto m = TMoney::parse(item.value))
                amounts_.emplace_back(n, *m);
            return true;
        }
        const std::string_view value = trimmed(item.value);
        // The first match takes the element, so a name used as the mark, party or document is not
        // looked up among the attention marks as well.
        if (sale_ && name == skipElement_ && value == skipValue_)
            skipped_ = true;
        else if (name == markElement_)
            marked_ = true;
        else if (!markWith_.empty() && name == markWith_)
            markedWith_ = true;
        else if (!ksef_.empty() && name == ksef_)
            number_.assign(value);
        else if (name == (sale_ ? saleParty_ : purchaseParty_))
            party_.assign(value);
        else if (name == (sale_ ? saleDocument_ : purchaseDocument_))
            document_.assign(value);
        else
            for (size_t i = 0; i < attention_.size(); ++i)
                if (name == attention_[i])
                    flagged_[i] = true;
        return true;
    }
    if (name == saleCtrl_ || name == purchaseCtrl_) {
        where_ = Where::Control;
        depth_ = item.depth;
        sale_ = name == saleCtrl_;
        (sale_ ? totals_.hasSaleControl : totals_.hasPurchaseControl) = true;
        return true;
    }
    if (where_ == Where::Control) {
        const QString v = qs(trimmed(item.value));
        if (name == (sale_ ? saleCount_ : purchaseCount_))
            (sale_ ? totals_.saleCountStated : totals_.purchaseCountStated) = v;
        else if (name == (sale_ ? saleTotal_ : purchaseTotal_))
            (sale_ ? totals_.saleTotalStated : totals_.purchaseTotalStated) = v;
        return true;
    }
    if (name == "Deklaracja" && form_.hasDeclaration) {
        where_ = Where::Declaration;
        depth_ = item.depth;
        totals_.hasDeclaration = true;
        return true;
    }
    if (where_ == Where::Declaration) {
        // Fields count at whatever depth below the declaration, and the first value under a name
        // is kept.
        if (name.substr(0, 2) == "P_" || name == "Pouczenia") {
            const QString key = qs(name);
            if (!totals_.declaration.contains(key))
                totals_.declaration.insert(key, qs(trimmed(item.value)));
        }
        return true;
    }
    // The first non-empty NIP met here is what checkKsef holds sale invoices against. None is
    // taken once a row, control or declaration has begun, so without one ahead of the rows the
    // sale rows go unchecked.
    if (where_ == Where::Head && item.depth > 0) {
        if (name == "OsobaFizyczna")
            totals_.naturalPerson = true;
        else if (name == "NIP" && taxpayerNip_.empty())
            taxpayerNip_.assign(trimmed(item.value));
        const QString key = qs(name);
        if (!totals_.header.contains(key))
            totals_.header.insert(key, qs(trimmed(item.value)));
    }
    return true;
}

void TRegisterScan::finish() {
    if (where_ == Where::Row)
        endRow();
    fold();
}

void TRegisterScan::add(Sum kind, int n, const TMoney &v) {
    if (n < 0 || n >= kFields)
        return; // no form has such a field
    tables_[kind].sum[size_t(n)] += v;
    // Kept apart from the sum, so that a field whose amounts cancel out to zero still appears in
    // the totals.
    tables_[kind].used.set(size_t(n));
}

void TRegisterScan::fold() {
    // Folding adds onto the maps, so a second finish would double the figures without this guard.
    if (folded_)
        return;
    folded_ = true;
    for (size_t i = 0; i < attention_.size(); ++i) {
        const QString mark = QString::fromStdString(attention_[i]);
        if (attentionRows_[0][i] > 0)
            totals_.saleAttention[mark] += attentionRows_[0][i];
        if (attentionRows_[1][i] > 0)
            totals_.purchaseAttention[mark] += attentionRows_[1][i];
    }
    // In the order of Sum, whose values index this array; a new kind needs its map at the matching
    // place.
    std::map<int, TMoney> *maps[SumKinds] = {&totals_.sale, &totals_.saleSkipped, &totals_.purchase,
                                             &totals_.marked};
    for (int k = 0; k < SumKinds; ++k)
        for (int n = 0; n < kFields; ++n)
            if (tables_[size_t(k)].used.test(size_t(n))) {
                (*maps[k])[n] += tables_[size_t(k)].sum[size_t(n)];
                // Skipped sums get no field set, so a field met solely in skipped rows is missing
                // from saleFields.
                if (k == SaleSum)
                    totals_.saleFields.insert(n);
                else if (k == PurchaseSum)
                    totals_.purchaseFields.insert(n);
            }
}

// Books the open row. A skipped sale row raises both saleRows and skippedRows, but its amounts go
// to the skipped sums alone. Other sale rows go to the sale sums and, when marked, to the marked
// sums as well: K_20 of 100 in a marked row adds 100 to both.
void TRegisterScan::endRow() {
    where_ = Where::Past;
    if (sale_) {
        ++totals_.saleRows;
        if (skipped_) {
            ++totals_.skippedRows;
            for (const auto &[n, v] : amounts_)
                add(SkippedSum, n, v);
        } else {
            // Decided only now because the two elements may come in either order within the row.
            const bool marked = marked_ && (markWith_.empty() || markedWith_);
            for (const auto &[n, v] : amounts_) {
                add(SaleSum, n, v);
                if (marked)
                    add(MarkedSum, n, v);
            }
            totals_.anyMarked = totals_.anyMarked || marked;
        }
    } else {
        ++totals_.purchaseRows;
        for (const auto &[n, v] : amounts_)
            add(PurchaseSum, n, v);
    }
    // Counts rows, not occurrences: a mark given twice in one row adds one. Skipped rows count
    // here too.
    for (size_t i = 0; i < attention_.size(); ++i)
        if (flagged_[i])
            ++attentionRows_[sale_ ? 0 : 1][i];
    // Must follow the counting above, since the message uses the raised row count as the row's
    // number, starting from 1.
    if (!number_.empty())
        checkKsef();
}

// A sale invoice is the taxpayer's own; a purchase invoice the supplier's.
void TRegisterScan::checkKsef() {
    const std::string_view issuer = issuerNip(number_);
    if (issuer.empty())
        return;
    if (!sale_)
        nipOf(party_, partyNip_);
    const std::string &expected = sale_ ? taxpayerNip_ : partyNip_;
    // With no usable NIP to compare against, the row is passed over and not reported.
    if (expected.empty() || expected == issuer)
        return;
    // Raised before the limit is tested: with 12 issues the count is 12 while ten are worded.
    ++totals_.ksefIssueCount;
    if (totals_.ksefIssues.size() >= kIssueLines)
        return;
    const long long row = sale_ ? totals_.saleRows : totals_.purchaseRows;
    // The last five texts go in with a single arg call, so a "%1" inside a document number is not
    // taken for a placeholder.
    totals_.ksefIssues << QStringLiteral(
                              "Uwaga: wiersz %1 %2 (%3): numer KSeF %4 wystawił NIP %5, a %6 to %7")
                              .arg(sale_ ? QStringLiteral("sprzedaży") : QStringLiteral("zakupu"))
                              .arg(row)
                              .arg(qs(document_), qs(number_), qs(issuer),
                                   sale_ ? QStringLiteral("NIP podatnika") : QStringLiteral("NIP dostawcy"),
                                   QString::fromStdString(expected));
}
