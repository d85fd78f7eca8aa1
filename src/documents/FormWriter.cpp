#include "documents/FormWriter.h"

#include "documents/JpkVatWriter.h"

#include <QVariant>

std::unique_ptr<TFormWriter> TFormWriter::forHeader(const QSqlRecord &header) {
    // The forms after JPK_VAT(3) add their writer here.
    if (TJpkVatWriter::writes(header.value(QStringLiteral("WARIANTFORMULARZA")).toInt()))
        return std::make_unique<TJpkVatWriter>(header);
    return nullptr;
}
