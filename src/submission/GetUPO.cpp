/*
 * Fetches the status of one sent document over HTTPS and sorts the answer into a code, a text for
 * the caller and, for code 200, the UPO bytes. Each call to GetUpo starts by clearing the results
 * of the previous one, then stops at the first case that fits: no number, no answer, an HTML page,
 * another code, success. The static readers parse the answer text anew each time and depend on no
 * object state.
 */
#include "submission/GetUPO.h"

#include "submission/DllLib.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>

#include <cmath>

namespace {

// Text that is not JSON, or whose top level is an array, gives an empty object, so the readers
// built on this return empty values instead of failing.
QJsonObject answerObject(const QString &answer) {
    const QJsonDocument doc = QJsonDocument::fromJson(answer.toUtf8());
    return doc.isObject() ? doc.object() : QJsonObject();
}

} // namespace

TGetUPO::TGetUPO(const TGatewaySettings &settings) : settings_(settings) {}

QString TGetUPO::MsgNoReference() {
    return QStringLiteral("Brak numeru referencyjnego - nie wysłano dokumentu");
}
QString TGetUPO::MsgNoAnswer() {
    return QStringLiteral("Błąd przy wysyłaniu żądania UPO ");
}
QString TGetUPO::MsgServerDown() {
    return QStringLiteral("Serwer MF niedostępny");
}

QString TGetUPO::GetUpo(const QString &nrRef, bool sTest) {
    // Cleared before anything can return or throw, so a failed request cannot leave the UPO of an
    // earlier document behind.
    resultString.clear();
    resultUpoCode.clear();
    upo_.clear();
    if (nrRef.isEmpty())
        return MsgNoReference();
    // The number is one path segment, whatever it holds.
    link = settings_.baseUrl(sTest) + QStringLiteral("/api/Storage/Status/") +
           QString::fromLatin1(QUrl::toPercentEncoding(nrRef));
    // An exception from this call passes through to the caller with the three results still empty.
    resultString = TdllLib::HttpsGetUni(TdllLib::PackUtf8(link));
    resultUpoCode = ReadStatusCode(resultString);
    if (resultString.isEmpty()) {
        resultUpoCode.clear();
        return MsgNoAnswer();
    }
    // The page itself stays in resultString; only the code is cleared.
    if (resultString.contains(QStringLiteral("<!DOCTYPE html>"))) {
        resultUpoCode.clear();
        return MsgServerDown();
    }
    if (resultUpoCode != QStringLiteral("200"))
        return ReadDescription(resultString);
    upo_ = ReadUpo(resultString);
    return resultString;
}

// A status code is a whole number, as the gateway writes it; a fraction
// (200.0000001) or any other text is no code.
QString TGetUPO::ReadStatusCode(const QString &answer) {
    const QJsonValue code = answerObject(answer).value(QStringLiteral("Code"));
    if (code.isString()) {
        // Nine digits at most keep toInt() within range, and the round trip through a number drops
        // leading zeros: "0200" becomes "200", which GetUpo compares as text.
        static const QRegularExpression digits(QStringLiteral("^[0-9]{1,9}$"));
        const QString text = code.toString().trimmed();
        return digits.match(text).hasMatch() ? QString::number(text.toInt()) : QString();
    }
    if (code.isDouble()) {
        const double v = code.toDouble();
        // The same limit as for text: 200 and 200.0 both give "200", while -1, 200.5 and 1e9 give
        // no code.
        if (std::trunc(v) == v && v >= 0 && v < 1e9)
            return QString::number(qint64(v));
    }
    return QString();
}

QString TGetUPO::ReadDetails(const QString &answer) {
    return answerObject(answer).value(QStringLiteral("Details")).toString();
}

QString TGetUPO::ReadDescription(const QString &answer) {
    return answerObject(answer).value(QStringLiteral("Description")).toString();
}

QByteArray TGetUPO::ReadUpo(const QString &answer) {
    return answerObject(answer).value(QStringLiteral("Upo")).toString().toUtf8();
}
