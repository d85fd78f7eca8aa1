#pragma once

#include <QByteArray>
#include <QString>

// The trusted-profile round trip: the unsigned metadata goes out to be
// signed elsewhere (the government's signing page) and comes back signed,
// enveloped (ds:Signature in InitUpload) or enveloping (InitUpload, as XML
// or in Base64, in a ds:Object of the root ds:Signature). The signed file
// is sent as it came, byte for byte; before that it must carry one
// signature that verifies with the certificate in its KeyInfo and covers
// the whole of exactly the metadata that went out. Whether the signer may
// sign is the gateway's decision.
class TSignedMetadata {
public:
    enum class Verdict { Ok, NotXml, NotSigned, BadSignature, OtherMetadata };
    struct Result {
        Verdict verdict = Verdict::Ok;
        QString why; // Polish, for the user
    };

    // True for metadata that may go out for signing: an InitUpload document
    // without a signature and without AuthData; else the reason in *why.
    static bool isUnsigned(const QByteArray &metadata, QString *why);

    static Result check(const QByteArray &exported, const QByteArray &signedFile);
};
