#pragma once

// Test side of the gateway simulator: starts it, and builds what a client
// sends (zip, AES parts, InitUpload metadata, XAdES signature) with
// libzip, OpenSSL and xmlsec directly.

#include <QByteArray>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace gwsim {

// A keys folder made once per test program by --make-keys; the other one
// has a CA of its own, which the simulator does not trust.
QString keysDir();
QString otherKeysDir();
void initXmlSec();
QString schemasDir();
QByteArray readFile(const QString &path);

class Simulator {
public:
    // dataDir: a folder of an earlier run; default: one of its own.
    explicit Simulator(const QStringList &extraArgs = {}, const QString &dataDir = {});
    ~Simulator();
    bool started() const { return !url_.isEmpty(); }
    QString url() const { return url_; }
    QString dataDir() const { return dataDir_; }
    QString firstLine() const { return firstLine_; }

private:
    QTemporaryDir data_;
    QString dataDir_;
    QProcess process_;
    QString url_, firstLine_;
};

struct Answer {
    int status = -1; // -1: no HTTP answer (connection failed or dropped)
    QByteArray body;
    std::multimap<std::string, std::string> headers;
    QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
    bool isJson() const;
};

// Over HTTPS the server must present a certificate from the keys' ca.pem.
Answer request(const char *method, const QString &url, const QByteArray &body = {},
               const std::multimap<std::string, std::string> &headers = {},
               const char *contentType = nullptr);

// A JPK file made ready for sending, as the Ministry describes it.
struct Package {
    QString fileName;
    QByteArray document, zip, aesKey, iv, encryptedKey;
    QList<QByteArray> parts; // encrypted, in order
    QString systemCode = QStringLiteral("JPK_VAT (3)"), schemaVersion = QStringLiteral("1-1");
};
// Each call gives a document of its own (a different SHA-256).
QByteArray uniqueDocument();
Package pack(const QByteArray &document, const QString &fileName = QStringLiteral("JPK_VAT_2018-01.xml"),
             qsizetype partSize = 60 << 20, const QString &encryptionCert = {});
QByteArray zipOf(const QString &name, const QByteArray &content);
QByteArray aesEncrypt(const QByteArray &key, const QByteArray &iv, const QByteArray &plain);
QByteArray metadata(const Package &p);

// AuthData as the authorizing-data technique carries it: a SIG-2008
// document, AES encrypted with the session key, in unsigned metadata.
QByteArray withAuthData(const Package &p);

struct SignOptions {
    bool enveloping = false;
    bool xades = true;     // the qualifying properties of XAdES-BES
    QString dataUri;       // the data reference's URI; default: "" or "#obj-1"
    QString p12, passFile; // default: the keys' signer.p12
};
QByteArray sign(const QByteArray &initUpload, const SignOptions &o = {});

// A whole happy session on one simulator: init, puts, finish.
struct Session {
    Answer init;
    QString ref;
    QJsonObject lastStatus;
};
// beforePut may change a part's bytes or headers on their way.
using PutHook = std::function<void(QByteArray &body, std::multimap<std::string, std::string> &headers)>;
Session sendPackage(const Simulator &sim, const Package &p, const QByteArray &signedMetadata,
                    const QString &query = QStringLiteral("?enableValidateQualifiedSignature=false"),
                    const PutHook &beforePut = {});
Answer initUpload(const Simulator &sim, const QByteArray &signedMetadata,
                  const QString &query = QStringLiteral("?enableValidateQualifiedSignature=false"));
// Puts, finish and polling after an accepted InitUploadSigned.
Session completeSession(const Simulator &sim, const Package &p, const Answer &init,
                        const PutHook &beforePut = {});
// Polls Status until the code leaves 100/101/120 (or 20 s pass).
QJsonObject pollStatus(const Simulator &sim, const QString &ref);

// A receipt as read by a client: its enveloping signature checked with
// xmlsec, the Potwierdzenie read by local name.
struct Upo {
    bool signatureValid = false;
    QByteArray signerCert; // DER from KeyInfo
    QStringList order;     // Potwierdzenie's children
    QHash<QString, QString> fields;
    QHash<QString, QString> formCodeAttrs;
};
Upo readUpo(const QByteArray &text);

} // namespace gwsim
