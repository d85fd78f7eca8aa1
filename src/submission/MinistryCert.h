#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// One of the Ministry's encryption certificates, read from its file (PEM or
// DER): what "taliron-cli certs" shows, what the import checks, and when
// the program starts warning that it runs out.
class TMinistryCert {
public:
    static constexpr int kMinBits = 2048;
    static constexpr int kWarnDays = 60;

    // Reads the file; problem() says in Polish why it is no usable
    // certificate (missing, not a certificate, not RSA, too short a key).
    explicit TMinistryCert(const QString &path);
    // The same from the bytes of a file; path only names it in messages.
    TMinistryCert(const QString &path, const QByteArray &bytes);

    bool isUsable() const { return problem_.isEmpty(); }
    QString problem() const { return problem_; }

    QString path() const { return path_; }
    QString subject() const { return subject_; } // "CN=..., O=..."
    QString serial() const { return serial_; }   // hexadecimal
    QDateTime notBefore() const { return notBefore_; }
    QDateTime notAfter() const { return notAfter_; }
    int keyBits() const { return keyBits_; }
    // SHA-256 of the certificate (DER), "AB:CD:...".
    QString fingerprint() const { return fingerprint_; }
    // The certificate as PEM text, whatever form the file had.
    QByteArray pem() const { return pem_; }

    // Calendar days from now to the last day of validity (negative once
    // expired).
    qint64 daysLeft(const QDateTime &now) const;
    // Within kWarnDays of its end, or past it: a warning for the user naming
    // the gateway, the date and how to put in the new one; else empty.
    QString expiryWarning(bool test, const QDateTime &now) const;

private:
    void read(const QByteArray &bytes);

    QString path_;
    QString problem_;
    QString subject_;
    QString serial_;
    QDateTime notBefore_;
    QDateTime notAfter_;
    int keyBits_ = 0;
    QString fingerprint_;
    QByteArray pem_;
};
