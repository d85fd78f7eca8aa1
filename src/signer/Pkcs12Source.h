#pragma once

#include "signer/CertSource.h"

#include <QStringList>

// PKCS#12 files (.p12, .pfx): every file of a store folder, or one file.
class TPkcs12Source : public TCertSource {
public:
    static TPkcs12Source folder(const QString &dir);
    static TPkcs12Source file(const QString &path);

    QList<TCertInfo> certificates() const override;
    TSigningKey open(const TCertInfo &cert, const QByteArray &secret) const override;

    // The first line of a password file, without its line end; throws
    // ECertRefused when the file cannot be read.
    static QByteArray readPasswordFile(const QString &path);

private:
    explicit TPkcs12Source(QStringList files) : files_(std::move(files)) {}
    QStringList files_;
};
