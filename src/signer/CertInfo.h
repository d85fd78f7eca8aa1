#pragma once

#include "signer/OpenSslPtr.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

// A signing certificate as a chooser lists it. No secret in here.
struct TCertInfo {
    QString location;      // where its source finds it (for a file source: the path)
    QString label;         // what to show while it is locked (the file name)
    QString token;         // the label of the token it lies on; empty for a file
    bool locked = true;    // its details are known only after the password
    QByteArray thumbprint; // SHA-1 of the certificate, upper-case hex; empty while locked
    QString subject;       // the subject's common name, else the whole name
    QString issuer;        // likewise for the issuer
    QString serial;        // decimal
    QDateTime notBefore, notAfter;

    bool hasExpired(const QDateTime &now) const { return notAfter.isValid() && notAfter < now; }
    // "thumbprint#subject#issuer, ważny do YYYY-MM-DD": the chooser's answer.
    QString answer() const;
};

// The details of a certificate, read from it.
TCertInfo describeCertificate(X509 *cert, const QString &location, const QString &label);
