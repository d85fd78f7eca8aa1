#include "signer/ProcessState.h"

#include "signer/OpenSslPtr.h"

#include <QCoreApplication>
#include <QVariant>

#include <cstdlib>
#include <string>

namespace ProcessState {

namespace {

// The environment keeps names of its own kind.
std::string envName(const char *name) {
    std::string n = "TALIRON_SIGNER_";
    for (const char *p = name; *p; ++p)
        n += (*p >= 'a' && *p <= 'z') ? char(*p - 'a' + 'A') : (*p == '.' ? '_' : *p);
    return n;
}

QByteArray propertyName(const char *name) {
    return QByteArray("taliron.signer.") + name; // a heap copy: Qt keeps the name
}

} // namespace

QByteArray value(const char *name) {
    if (QCoreApplication *app = QCoreApplication::instance())
        return app->property(propertyName(name).constData()).toByteArray();
    return qgetenv(envName(name).c_str());
}

void setValue(const char *name, const QByteArray &value, Keep keep) {
    if (QCoreApplication *app = QCoreApplication::instance()) {
        // A deep copy, so no byte of this library's memory stays behind.
        app->setProperty(propertyName(name).constData(),
                         QVariant(QByteArray(value.constData(), value.size())));
        return;
    }
    if (keep == Keep::Shareable)
        qputenv(envName(name).c_str(), value);
}

QByteArray take(const char *name) {
    QCoreApplication *app = QCoreApplication::instance();
    if (!app) {
        const QByteArray v = qgetenv(envName(name).c_str());
        qunsetenv(envName(name).c_str());
        return v;
    }
    const QByteArray key = propertyName(name);
    QByteArray kept = app->property(key.constData()).toByteArray(); // shares the stored bytes
    const QByteArray v(kept.constData(), kept.size());
    signer::wipe(kept);
    app->setProperty(key.constData(), QVariant());
    return v;
}

} // namespace ProcessState
