#pragma once

#include "SignerTestSupport.h"

#include <QByteArray>
#include <QString>

// What the program's signing tests share: the local gateway's signer (its
// signer.p12), a trusted profile's signing page played by xmlsec1, the
// session key a metadata file carries, and authorization data documents.
namespace signtest {

// xmlsec1 signs file into out as the trusted profile's page may: an
// enveloping XAdES-BES signature with the file in Base64, made with the
// local gateway's signing certificate. False (why in *error) when it failed.
bool signEnveloping(const QString &file, const QString &out, QString *error);
// Whether xmlsec1 is there to sign with.
bool haveXmlsec();

// The AES key and IV of a metadata file, as the local gateway's private key
// reveals them.
using SessionKey = testcerts::SessionKey;
SessionKey sessionKeyOf(const QByteArray &metadata);
using testcerts::aes256Cbc;
// The metadata with its AuthData replaced by text.
QByteArray withAuthData(const QByteArray &metadata, const QByteArray &base64);

// A DaneAutoryzujace document.
QByteArray authDocument(const QString &identifier, const QString &first, const QString &surname,
                        const QString &birth, const QString &amount);
// The taxpayers the local gateway knows (taxpayers.txt of its keys): for
// the gateways started after this.
void knowTaxpayers(const QByteArray &lines);

// Every file under folder (recursively) whose bytes hold text.
QStringList filesHolding(const QString &folder, const QByteArray &text);

} // namespace signtest
