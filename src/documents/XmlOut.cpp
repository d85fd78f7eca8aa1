/*
 * Document text collects in one string and goes to the QSaveFile in blocks. Only element() checks
 * the block size by itself; raw(), open(), close() and escaped() just grow the buffer until
 * maybeFlush() or flush() runs. The destructor writes nothing and no method commits the file, so
 * the caller must end with flush() and then commit.
 */
#include "documents/XmlOut.h"

#include "common/Error.h"
#include "common/Money.h"
#include "common/SystemErrorText.h"

#include <QDate>
#include <QDateTime>
#include <QSaveFile>
#include <QVariant>

#include <charconv>
#include <limits>
#include <stdexcept>

TXmlOut::TXmlOut(QSaveFile &file) : file_(file) {
    // The slack past kChunk takes the element that crosses the limit, since the size is checked
    // only after it is appended.
    buf_.reserve(kChunk + 4096);
}

void TXmlOut::element(int depth, std::string_view name, const QString &text) {
    const QByteArray utf8 = text.toUtf8();
    element(depth, name, std::string_view(utf8.constData(), size_t(utf8.size())));
}

void TXmlOut::escaped(const QString &text, bool attribute) {
    const QByteArray utf8 = text.toUtf8();
    XmlEscape::append(buf_, std::string_view(utf8.constData(), size_t(utf8.size())),
                      attribute ? XmlEscape::Context::Attribute : XmlEscape::Context::Text);
}

void TXmlOut::flush() {
    if (!buf_.empty() && file_.write(buf_.data(), qint64(buf_.size())) != qint64(buf_.size()))
        throw TError(QStringLiteral("Nie można zapisać pliku \"%1\": %2")
                         .arg(file_.fileName(), TSystemErrorText::of(file_))
                         .toStdString());
    buf_.clear();
}

void TXmlOut::appendAmount(std::string &out, qint64 units, int scale) {
    if (scale > 2 || units == std::numeric_limits<qint64>::min()) {
        out += TMoney::fromUnits(units, scale).format(2);
        return;
    }
    // Negating in unsigned arithmetic keeps the magnitude free of signed overflow; the sign is put
    // back before the digits.
    unsigned long long mag = units < 0 ? 0ULL - static_cast<unsigned long long>(units) : units;
    for (int s = scale; s < 2; ++s) {
        // Nothing has been appended to out yet, so the fallback can start again from the unscaled
        // units.
        if (mag > std::numeric_limits<unsigned long long>::max() / 10) {
            out += TMoney::fromUnits(units, scale).format(2);
            return;
        }
        mag *= 10;
    }
    char digits[32];
    const auto r = std::to_chars(digits, digits + sizeof digits, mag);
    std::string_view d(digits, size_t(r.ptr - digits));
    if (units < 0)
        out += '-';
    // At least one digit must precede the point: 5 at scale 2 gives "0.05", and -7 at scale 1
    // becomes 70, then "-0.70".
    if (d.size() < 3) {
        out += "0.";
        out.append(3 - d.size() - 1, '0');
        out += d;
        return;
    }
    out.append(d.substr(0, d.size() - 2));
    out += '.';
    out.append(d.substr(d.size() - 2));
}

QString TXmlOut::dateText(const QVariant &v) {
    if (v.isNull())
        return QString();
    if (v.metaType().id() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime().date().toString(QStringLiteral("yyyy-MM-dd"));
    const QString s = v.toString().trimmed();
    // Only the first ten characters are parsed, so "2024-03-05 10:30" gives "2024-03-05"; other
    // text comes back whole, but trimmed.
    const QDate d = QDate::fromString(s.left(10), QStringLiteral("yyyy-MM-dd"));
    return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : s;
}
