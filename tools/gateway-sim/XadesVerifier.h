#pragma once

#include "Crypto.h"
#include "XmlUtil.h"

#include <QString>

// Verifies the XAdES-BES signature of InitUpload metadata, enveloped
// (ds:Signature the last child of InitUpload) or enveloping (InitUpload, as
// XML or Base64, in a ds:Object of the root ds:Signature), and hands back
// the InitUpload document exactly as it is covered by the signature.
class XadesVerifier {
public:
    struct Result {
        int code = 0;   // 0: verified; else the gateway's refusal code
        QString detail; // what failed, for the log and the answer's Errors
        xml::DocPtr signedDoc;
        crypto::X509Ptr signer;
        QList<QByteArray> otherCerts; // DER of the other KeyInfo certificates
    };

    // doc holds exactly one ds:Signature, the given node.
    static Result verify(xmlDoc *doc, xmlNode *signature);
};
