/*
 * Reads the sweep interval through the connection's native handle and, when it differs from the
 * wanted one or cannot be read, sets it by attaching once more with the interval among the attach
 * parameters and detaching again.
 */
#include "store/DbSweepInterval.h"

#include "store/FbTransaction.h"

#include <QSqlDriver>
#include <QVariant>

#include <ibase.h>

#include <string>

int TDbSweepInterval::current(const QSqlDatabase &db) {
    const QVariant h = db.isOpen() && db.driver() ? db.driver()->handle() : QVariant();
    // The type check makes sure that the handle really is a Firebird one before it is unpacked;
    // another driver's handle yields -1.
    if (!h.isValid() || h.metaType() != QMetaType::fromType<isc_db_handle>())
        return -1;
    isc_db_handle handle = h.value<isc_db_handle>();
    ISC_STATUS_ARRAY status;
    const char items[] = {isc_info_sweep_interval, isc_info_end};
    char buffer[32] = {};
    if (isc_database_info(status, &handle, short(sizeof items), items, short(sizeof buffer), buffer) != 0 ||
        buffer[0] != isc_info_sweep_interval)
        return -1;
    // The reply is the item code, a two-byte length and the value, low byte first: length bytes 4,
    // 0 and value bytes 1, 0, 0, 0 give 1.
    const short length = short(isc_vax_integer(buffer + 1, 2));
    return int(isc_vax_integer(buffer + 3, length));
}

bool TDbSweepInterval::ensure(const QSqlDatabase &db, const QString &host, const QString &file,
                              const QString &password, QString *why) {
    if (current(db) == kInterval)
        return true;
    // After the version byte each parameter is its code, a one-byte length and the data, so no
    // value may exceed 255 bytes.
    std::string dpb(1, char(isc_dpb_version1));
    auto add = [&dpb](char item, const QByteArray &value) {
        dpb += item;
        dpb += char(value.size());
        dpb.append(value.constData(), size_t(value.size()));
    };
    add(isc_dpb_user_name, "SYSDBA");
    if (!password.isEmpty())
        add(isc_dpb_password, password.toUtf8());
    const char interval[4] = {char(kInterval), 0, 0, 0}; // little-endian, as the engine reads it
    add(isc_dpb_sweep_interval, QByteArray(interval, 4));
    const QByteArray path = (host.isEmpty() ? file : host + QLatin1Char(':') + file).toUtf8();
    ISC_STATUS_ARRAY status;
    isc_db_handle handle = 0;
    if (isc_attach_database(status, short(path.size()), path.constData(), &handle, short(dpb.size()),
                            dpb.data()) != 0) {
        if (why)
            *why = TFbError::textOf(status, QStringLiteral("nie można ustawić odstępu porządkowania bazy"));
        return false;
    }
    isc_detach_database(status, &handle);
    return true;
}
