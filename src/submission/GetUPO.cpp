/*
 * Asks a gateway for the state of one sent document and reduces the answer to a code and a text.
 * GetUpo clears the previous results, builds the address, fetches it through TdllLib and then
 * tests the answer in a fixed order: empty, HTML page, code other than 200, code 200. The static
 * readers parse the answer afresh on each call and share no state. The results stay in the members
 * until the next GetUpo, so they must be read before the object is used again.
 */
#include "submission/GetUPO.h"

#include "submission/DllLib.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <cmath>

namespace {

// Text that is not JSON, or whose top level is an array, gives an empty object, so the readers
// return empty values instead of failing.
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
    resultString.clear();
    resultUpoCode.clear();
    upo_.clear();
    // Nothing is sent in this case: the code stays empty, and link keeps the address of an earlier
    // call.
    if (nrRef.isEmpty())
        return MsgNoReference();
    // The number is one path segment, whatever it holds.
    link = settings_.baseUrl(sTest) + QStringLiteral("/api/Storage/Status/") +
           QString::fromLatin1(QUrl::toPercentEncoding(nrRef));
    resultString = TdllLib::HttpsGetUni(TdllLib::PackUtf8(link));
    resultUpoCode = ReadStatusCode(resultString);
    if (resultString.isEmpty()) {
        resultUpoCode.clear();
        return MsgNoAnswer();
    }
    if (resultString.contains(QStringLiteral("<!DOCTYPE html>"))) {
        resultUpoCode.clear();
        return MsgServerDown();
    }
    if (resultUpoCode != QStringLiteral("200"))
        return ReadDescription(resultString);
    upo_ = ReadUpo(resultString);
    return resultString;
}

QString TGetUPO::ReadStatusCode(const QString &answer) {
    const QJsonValue code = answerObject(answer).value(QStringLiteral("Code"));
    if (code.isString())
        return code.toString();
    // A JSON number arrives as a double. A whole one is printed through qint64, so 200 and 200.0
    // both give "200", which GetUpo compares as text; printed as a double, 1234567 would become
    // "1.23457e+06". The 1e15 bound keeps the cast in range and exact.
    if (code.isDouble()) {
        const double v = code.toDouble();
        if (std::trunc(v) == v && std::fabs(v) < 1e15)
            return QString::number(qint64(v));
        return QString::number(v);
    }
    return QString();
}

QString TGetUPO::ReadDescription(const QString &answer) {
    return answerObject(answer).value(QStringLiteral("Description")).toString();
}

QByteArray TGetUPO::ReadUpo(const QString &answer) {
    return answerObject(answer).value(QStringLiteral("Upo")).toString().toUtf8();
}
