#pragma once

#include <QString>

// What the stages of one send hand on to each other (TCodeAndSendDoc): the
// work files, the gateway, and what the InitUploadSigned answer said.
struct TSendState {
    // The work folder (ends with "/") and N, the file name less its
    // extension: the work files are folder + N + ".zip" and so on.
    QString folder;
    QString name;
    bool test = false;
    // The metadata stage 3 sends: signed, carrying AuthData, or signed elsewhere.
    QString metadata;

    // From the InitUploadSigned answer.
    QString azureLink;
    QString referenceNumber;
    QString azureBlobName;
    int sessionTimeout = 0; // TimeoutInSec
    // A refusal's Code and the original's reference of a duplicate (170).
    int refusalCode = 0;
    QString original;

    int stage = 0;   // the last stage completed
    QString message; // the failing stage's message

    QString work(const QString &suffix) const { return folder + name + suffix; }
};
