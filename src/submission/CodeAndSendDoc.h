#pragma once

#include "submission/GatewaySettings.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Sends one JPK file to the Ministry's document gateway in five stages:
//   1/5 zip (brevik) and encrypt with the InitUpload metadata (signing library)
//   2/5 choose a certificate once per object and sign the metadata
//   3/5 send the signed metadata to InitUploadSigned, read Url,
//       ReferenceNumber and BlobName from the answer
//   4/5 upload the encrypted file to the returned address
//   5/5 FinishUpload (our own HTTPS POST)
//
// The work files (N.zip, N.zip.aes, N.upload.xml, N.upload.xades.xml) live
// in the object's work folder, a folder of the program's own; a file to
// send that lies elsewhere is copied in first, so the sweep of stale work
// files never touches a folder of the user's. Senders in the same work
// folder (threads or processes) take turns through a lock file.
//
// No window is shown here: the test-send confirmation goes to the decision
// routine given to the constructor (the program passes the dialog
// interface's question, the command line its own answer), and the
// certificate chooser belongs to the signing library. So a batch can run on
// a worker thread; stageStarted() reports progress (queued to receivers on
// other threads).
class TCodeAndSendDoc : public QObject {
    Q_OBJECT
public:
    // Answers a yes/no question: true only for "Tak".
    using TDecision = std::function<bool(const QString &text)>;

    // programFolder: where the libraries are loaded from (ends with "/");
    // workFolder: empty for DefaultWorkFolder(). A null confirmTestSend
    // counts as yes.
    TCodeAndSendDoc(const TGatewaySettings &settings, const QString &workFolder = QString(),
                    TDecision confirmTestSend = nullptr, QObject *parent = nullptr);
    ~TCodeAndSendDoc() override;

    // Sends the file; true when all five stages succeeded. outMessage gets
    // the failing stage's message (empty on success and on a declined test
    // send).
    bool sendJPK(const QString &sJPKFile, QString &outMessage, bool test);
    // The reference number of the last InitUploadSigned answer read.
    QString GetReferenceNumber() const { return fReferenceNumber; }

    // The next test send of this object asks for confirmation once.
    void startTransaction() { isTestTransaction = true; }
    void stopTransaction() { isTestTransaction = false; }

    // Asks the signing library for the certificate now, when it has not
    // been chosen yet (for a window that runs the batch on a worker thread
    // and wants the chooser on its own thread first).
    void ChooseCertificate();
    // The choice: empty before the first signing, else at most one line
    // "description$identifier".
    QStringList Certificate() const { return certificate.value_or(QStringList()); }

    QString WorkFolder() const { return workFolder_; }
    // <temp>/Taliron-<uid>/, made private to the user; empty when it cannot
    // be had safely.
    static QString DefaultWorkFolder();

    static QString ConfirmTestText();

    // The stage messages.
    static QString MsgStage1Generate();
    static QString MsgStage1Save();
    static QString MsgStage2NoCertificate();
    static QString MsgStage2();
    static QString MsgStage2NoFile();
    static QString MsgStage3Data();
    static QString MsgStage3Server();
    static QString MsgStage4();
    static QString MsgStage5();
    static QString MsgStage5Error(const QString &error);

    // Reads Url, ReferenceNumber and BlobName of an InitUploadSigned answer
    // into the fields; true when all three are there.
    bool ReadUploadAnswer(const QString &answer);

signals:
    void stageStarted(int stage);

private:
    void DeleteStaleFiles();
    QStringList ListStaleFiles() const;
    bool PrepareUploadFiles();
    bool SignUploadMetadata();
    bool ConfirmTestSend();
    bool SendSignedMetadata();
    bool SendEncryptedFile();
    bool FinishTransfer();
    void DeleteWorkFiles();
    QString work(const QString &suffix) const;

    TGatewaySettings settings_;
    QString workFolder_;
    TDecision confirm_;

    QString fAzureLink;
    QString fReferenceNumber;
    QString fAzureBlobName;
    QString sOutMessage;
    QString sSendedFile;
    QString sSendedPath;
    QString sSendedFileWithouthExt;
    bool stest = false;
    std::optional<QStringList> certificate;
    bool isTestTransaction = false;
};
