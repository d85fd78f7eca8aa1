/*
 * Decides which certificate file serves each gateway and installs a new one into the user's
 * folder. The lookup builds an ordered list of places and takes the first that holds a file, so an
 * installed certificate takes precedence over the system and shipped ones without touching them.
 * The import does all its checks on the certificate before the first write, then keeps a copy of
 * the old file and replaces it in one step.
 */
#include "submission/MinistryCerts.h"

#include "common/SystemErrorText.h"
#include "submission/MinistryCert.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

TMinistryCerts::TMinistryCerts(QString userFolder, QString systemFolder, QString shippedFolder)
    : userFolder_(std::move(userFolder)), systemFolder_(std::move(systemFolder)),
      shippedFolder_(std::move(shippedFolder)) {}

QString TMinistryCerts::fileName(bool test) {
    return test ? QStringLiteral("rsa_test.pem") : QStringLiteral("rsa.pem");
}

QString TMinistryCerts::whereText(Where where) {
    switch (where) {
    case Where::User:
        return QStringLiteral("zainstalowany przez użytkownika");
    case Where::System:
        return QStringLiteral("zainstalowany dla wszystkich użytkowników");
    case Where::ProgramFolder:
        return QStringLiteral("w folderze programu");
    case Where::Shipped:
        break;
    }
    return QStringLiteral("dostarczony z programem");
}

QList<TMinistryCerts::Place> TMinistryCerts::places(bool test) const {
    QList<Place> out;
    // Joins folder and file name directly, which is why folders must end with "/". A path already
    // in the list is skipped, so the first label given to it stays.
    const auto add = [&](const QString &folder, Where where) {
        if (folder.isEmpty())
            return;
        const QString path = QDir::cleanPath(folder + fileName(test));
        for (const Place &p : out)
            if (p.path == path)
                return;
        out.append({path, where});
    };
    // When the user's folder is also the shipped one, the first entry gets the ProgramFolder label
    // and the later Shipped entry drops out as a duplicate.
    const bool oneFolder = QDir::cleanPath(userFolder_) == QDir::cleanPath(shippedFolder_);
    add(userFolder_, oneFolder ? Where::ProgramFolder : Where::User);
    add(systemFolder_, Where::System);
    add(shippedFolder_, Where::Shipped);
    return out;
}

TMinistryCerts::Place TMinistryCerts::find(bool test) const {
    const QList<Place> all = places(test);
    // isFile() passes over a folder that happens to have the certificate's name.
    for (const Place &p : all)
        if (QFileInfo(p.path).isFile())
            return p;
    // With nothing found the result still names a path, so a caller can say which file is absent;
    // with no folders at all it is the bare file name.
    return all.isEmpty() ? Place{fileName(test), Where::Shipped} : all.last();
}

// Both pointers are written without a null check, so the caller must pass valid ones. The error is
// set only on refusal and the installed path only on success.
bool TMinistryCerts::import(const QString &file, bool test, const QDateTime &now, QString *installed,
                            QString *error) const {
    const TMinistryCert cert(file);
    if (!cert.isUsable()) {
        *error = cert.problem();
        return false;
    }
    const QString day = QStringLiteral("yyyy-MM-dd");
    // A certificate that ends exactly now is already refused, which matches expiryWarning(), where
    // that moment counts as expired.
    if (cert.notAfter().isValid() && cert.notAfter() <= now) {
        *error = QStringLiteral("Certyfikat w pliku %1 wygasł %2. Aktualny certyfikat Ministerstwo Finansów "
                                "publikuje na stronie podatki.gov.pl.")
                     .arg(file, cert.notAfter().toLocalTime().toString(day));
        return false;
    }
    // Put in now, it would encrypt today's sending with a key the gateway
    // does not take yet.
    if (cert.notBefore().isValid() && cert.notBefore() > now) {
        *error = QStringLiteral("Certyfikat w pliku %1 jest ważny dopiero od %2; zainstaluj go tego dnia.")
                     .arg(file, cert.notBefore().toLocalTime().toString(day));
        return false;
    }
    if (userFolder_.isEmpty() || !QDir().mkpath(userFolder_)) {
        *error = QStringLiteral("Nie można utworzyć folderu %1.").arg(userFolder_);
        return false;
    }
    const QString target = QDir::cleanPath(userFolder_ + fileName(test));
    const QString old = target + QStringLiteral(".old");
    if (QFileInfo::exists(target)) {
        // QFile::copy does not overwrite, so an earlier .old file has to go first; only one
        // previous certificate is kept.
        QFile::remove(old);
        // A copy, not a rename, so the certificate in use stays in place until the new one is
        // complete.
        if (!QFile::copy(target, old)) {
            *error = QStringLiteral("Nie można zachować dotychczasowego certyfikatu jako %1.").arg(old);
            return false;
        }
    }
    // QSaveFile writes to a temporary file and puts it in place at commit(), so a failed write
    // leaves the current certificate as it was. What is written is the certificate re-encoded as
    // PEM, so a DER file is converted and other contents of the source file are not carried over.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly) || out.write(cert.pem()) != cert.pem().size() || !out.commit()) {
        *error = QStringLiteral("Nie można zapisać pliku %1: %2").arg(target, TSystemErrorText::of(out));
        return false;
    }
    // Public data: the gateway's certificate, readable as the shipped one is.
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                      QFileDevice::ReadOther);
    *installed = target;
    return true;
}
