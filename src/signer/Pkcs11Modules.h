#pragma once

#include <p11-kit/pkcs11.h>

#include <QList>
#include <QString>

// The PKCS#11 modules of one call, initialised: those p11-kit knows (its
// trust stores left out: they hold no keys) and the one the settings name.
// Finalised and released when the object goes.
class TPkcs11Modules {
public:
    struct Module {
        CK_FUNCTION_LIST *fn = nullptr;
        QString file; // the module's library file
    };

    // extra: a module path or a bare name in p11-kit's module folder; empty: none.
    explicit TPkcs11Modules(const QString &extra);
    ~TPkcs11Modules();
    TPkcs11Modules(const TPkcs11Modules &) = delete;
    TPkcs11Modules &operator=(const TPkcs11Modules &) = delete;

    const QList<Module> &modules() const { return modules_; }
    // Why the named module could not be used; empty when it could.
    QString problem() const { return problem_; }

private:
    CK_FUNCTION_LIST **registered_ = nullptr;
    CK_FUNCTION_LIST *extra_ = nullptr;
    QList<Module> modules_;
    QString problem_;
};
