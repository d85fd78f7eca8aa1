#include "submission/DllLib.h"

#include "common/sysstring.h"
#include "shell/PathInit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <dlfcn.h>

namespace {

const QString kBrevikLoad = QStringLiteral("Błąd ładowania biblioteki \"%1\"");
const QString kBrevikMissing = QStringLiteral("Brak funkcji \"%1\" w bibliotece \"%2\"");
const QString kBrevikCall = QStringLiteral("Nie można wywołać funkcji \"%1\" z biblioteki \"%2\"");

// brevik's calling form: result slot first, then the texts; 0 is success.
using EDeklFunction = int (*)(BSTR *, BSTR, BSTR, BSTR);

sysstring::Ptr toSysString(const QString &s) {
    return sysstring::Ptr(sysstring::alloc(
        std::u16string_view(reinterpret_cast<const char16_t *>(s.utf16()), size_t(s.size()))));
}

} // namespace

TRuntimeLibrary::TRuntimeLibrary(const QString &fileName) {
    const QString local = programFolder() + fileName;
    if (QFileInfo::exists(local))
        handle_ = dlopen(QFile::encodeName(local).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_)
        handle_ = dlopen(QFile::encodeName(fileName).constData(), RTLD_NOW | RTLD_LOCAL);
}

TRuntimeLibrary::~TRuntimeLibrary() {
    if (handle_)
        dlclose(handle_);
}

void *TRuntimeLibrary::symbol(const QString &name) const {
    if (!handle_ || name.isEmpty())
        return nullptr;
    return dlsym(handle_, name.toUtf8().constData());
}

QString TRuntimeLibrary::programFolder() {
    if (const TPathInit *paths = TPathInit::instance())
        return paths->sPathEXE;
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath() + QLatin1Char('/');
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return self.isEmpty() ? QString() : QFileInfo(self).absolutePath() + QLatin1Char('/');
}

QString TdllLib::BrevikFileName() {
    return QStringLiteral("libbrevik.so");
}

QString TdllLib::GetEDeklDLLFunction(const QString &AFuncName, const QString &P1, const QString &P2,
                                     const QString &P3) {
    const QString file = BrevikFileName();
    QString result;
    TRuntimeLibrary lib(file);
    if (!lib.isLoaded())
        throw EDllLibError(kBrevikLoad.arg(file));
    const auto fn = reinterpret_cast<EDeklFunction>(lib.symbol(AFuncName));
    if (!fn)
        throw EDllLibError(kBrevikMissing.arg(AFuncName, file));

    // Whatever goes wrong inside the call, the caller learns only that the
    // call failed.
    try {
        const sysstring::Ptr a1 = toSysString(P1);
        const sysstring::Ptr a2 = toSysString(P2);
        const sysstring::Ptr a3 = toSysString(P3);
        BSTR slot = nullptr;
        const int status = fn(&slot, a1.get(), a2.get(), a3.get());
        const sysstring::Ptr owned(slot); // ours now, whatever the status
        if (status != 0)
            throw EDllLibError(QString());
        const std::u16string_view text = sysstring::view(owned.get());
        result = QString::fromUtf16(text.data(), qsizetype(text.size()));
    } catch (...) {
        throw EDllLibError(kBrevikCall.arg(AFuncName, file));
    }
    return result;
}
