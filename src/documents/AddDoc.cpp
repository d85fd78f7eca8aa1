#include "documents/AddDoc.h"

#include <stdexcept>

TAddDoc::TAddDoc() = default;
TAddDoc::~TAddDoc() = default;

const char *TAddDoc::stepName(Step step) {
    switch (step) {
    case Step::Company:
        return "company";
    case Step::Document:
        return "document";
    case Step::Header:
        return "header";
    case Step::Rows:
        return "rows";
    case Step::HeaderHtml:
        return "html-head";
    case Step::SumsHtml:
        return "html-sum";
    case Step::Vat7Html:
        return "html-vat7";
    case Step::Commit:
        return "commit";
    }
    return "";
}

void TAddDoc::fault(Step step) const {
    if (faultHook_)
        faultHook_(step);
}

int TAddDoc::AddDocsToDB(const QString &sJoinFile, std::function<void(qint64, qint64)>) {
    sJoinFile_ = sJoinFile;
    throw std::runtime_error("TAddDoc: not built yet");
}

int TAddDoc::AddFirm() {
    return 0;
}

int TAddDoc::AddDocument(int) {
    return 0;
}
