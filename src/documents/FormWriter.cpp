/*
 * Chooses the writer that rebuilds a stored document, from the system code and variant in its
 * header.
 */
#include "documents/FormWriter.h"

#include "documents/JpkV7Writer.h"
#include "documents/JpkVatWriter.h"
#include "forms/FormRegistry.h"

#include <QVariant>

std::unique_ptr<TFormWriter> TFormWriter::forHeader(const QSqlRecord &header, const QSqlDatabase &db,
                                                    int idDoc) {
    const TFormDescription *form =
        TFormRegistry::byHeader(header.value(QStringLiteral("KODSYSTEMOWY")).toString(),
                                header.value(QStringLiteral("WARIANTFORMULARZA")).toString());
    // Asked first, because the test below sees only the variant number and could not tell a V7
    // form from another with the same variant.
    if (form && form->isV7())
        return std::make_unique<TJpkV7Writer>(header, *form, db, idDoc);
    if (TJpkVatWriter::writes(header.value(QStringLiteral("WARIANTFORMULARZA")).toInt()))
        return std::make_unique<TJpkVatWriter>(header);
    return nullptr;
}
