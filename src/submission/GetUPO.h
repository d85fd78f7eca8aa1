#pragma once

#include "submission/GatewaySettings.h"

#include <QByteArray>
#include <QString>

// Asks the gateway's Status endpoint about one reference number and
// reduces the answer to a status code and a text. The answer is read as
// JSON: "Code" (200 = the UPO is there), "Description" and "Upo".
class TGetUPO {
public:
    explicit TGetUPO(const TGatewaySettings &settings);

    // The text for the caller: the whole answer for code 200, else the
    // answer's Description, or a text of ours for no reference number, no
    // answer or an HTML page. Errors of the signing library's binding
    // (EDllLibError) are not caught.
    QString GetUpo(const QString &nrRef, bool sTest);
    QString getResultUPOCode() const { return resultUpoCode; }
    // The UPO document of the last answer with code 200 (UTF-8), else empty.
    QByteArray Upo() const { return upo_; }

    static QString ReadStatusCode(const QString &answer);
    static QString ReadDescription(const QString &answer);
    static QString ReadDetails(const QString &answer);
    static QByteArray ReadUpo(const QString &answer);

    static QString MsgNoReference();
    static QString MsgNoAnswer();
    static QString MsgServerDown();

    QString resultString;
    QString link;
    QString resultUpoCode;

private:
    TGatewaySettings settings_;
    QByteArray upo_;
};
