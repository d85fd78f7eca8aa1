#pragma once

#include "documents/DocumentError.h"

// The user chose not to store a second copy of a document already stored:
// nothing failed, the store did what the user said (nothing).
class TDuplicateDeclined : public TDocumentError {
public:
    explicit TDuplicateDeclined(int existingId)
        : TDocumentError(
              QStringLiteral("Dokument o tej samej treści jest już zapisany w bazie danych (nr %1); "
                             "drugiej kopii nie zapisano")
                  .arg(existingId),
              true),
          existingId_(existingId) {}
    int existingId() const { return existingId_; }

private:
    int existingId_;
};
