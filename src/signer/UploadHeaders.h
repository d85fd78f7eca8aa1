#pragma once

#include "signer/HttpsClient.h"

#include <QByteArray>
#include <QString>

// The headers the gateway asks for on each upload address: read from its
// InitUpload answer, kept for the run of the program, used by the blob
// upload that follows. An address no answer named gets the headers the
// gateway asks for in practice: x-ms-blob-type and Content-MD5.
namespace UploadHeaders {

// Keeps the upload entries of an InitUpload answer; other answers leave
// what is kept alone.
void rememberAnswer(const QByteArray &json);

// The headers for a PUT of file to url: those the answer named (unsafe
// header names and values left out), completed by x-ms-blob-type and
// Content-MD5 of the file when missing.
THttpsClient::Headers forUpload(const QByteArray &url, const QString &file);

// MD5 of a file, Base64; empty when it cannot be read.
QByteArray fileMd5(const QString &file);

} // namespace UploadHeaders
