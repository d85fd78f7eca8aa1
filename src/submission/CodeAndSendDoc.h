#pragma once

#include "submission/GatewaySettings.h"
#include "submission/SendState.h"

class TSecret;

#include <QLockFile>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

// Sends one JPK file to the Ministry's document gateway in five stages:
//   1/5 zip (brevik) and encrypt with the InitUpload metadata (signing library)
//   2/5 choose a certificate once per object and sign the metadata; with
//       income authorization data (setAuthData) the metadata carries them
//       encrypted and goes unsigned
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
    // Told after each stage that completed (the state's stage says which);
    // one that throws ends the send there with its message. The send
    // journal writes the reference number here before stage 4 starts.
    using TStageHook = std::function<void(const TSendState &state)>;
    // Called every half second while another send holds the work folder;
    // false gives up the wait (the send fails, nothing sent).
    using TWaitHook = std::function<bool()>;

    // workFolder: empty for DefaultWorkFolder(). A null confirmTestSend
    // counts as yes.
    TCodeAndSendDoc(const TGatewaySettings &settings, const QString &workFolder = QString(),
                    TDecision confirmTestSend = nullptr, QObject *parent = nullptr);
    ~TCodeAndSendDoc() override;

    // Sends the file; true when all five stages succeeded. outMessage gets
    // the failing stage's message (empty on success and on a declined test
    // send).
    bool sendJPK(const QString &sJPKFile, QString &outMessage, bool test);

    // Income authorization data (a DaneAutoryzujace document) in place of a
    // signature for the sends that follow; null: a certificate signs.
    void setAuthData(std::shared_ptr<const TSecret> document) { authData_ = std::move(document); }
    bool HasAuthData() const { return authData_ != nullptr; }

    // Trusted profile, first step: stage 1, then the unsigned metadata is
    // written to outFile for the user to sign elsewhere, and the encrypted
    // part and the metadata are moved to keepFolder (the document in clear
    // and the zip go). True when both are in place.
    bool exportUnsigned(const QString &sJPKFile, const QString &keepFolder, const QString &outFile,
                        QString &outMessage, bool test);
    // Second step: the signed file is checked against the metadata kept in
    // keepFolder (the signing library: one signature, enveloped or
    // enveloping, over exactly that metadata), taken byte for byte as stage
    // 2 and sent from stage 3. keepFolder stays for the caller to remove.
    bool sendSigned(const QString &keepFolder, const QString &signedFile, QString &outMessage, bool test);
    // The reference number of the last InitUploadSigned answer read.
    QString GetReferenceNumber() const { return state_.referenceNumber; }
    // Everything the last send found out.
    const TSendState &LastState() const { return state_; }

    void setStageDone(TStageHook hook) { stageDone_ = std::move(hook); }
    // For tests: called after the stage hook, at each stage boundary.
    void setFaultHook(TStageHook hook) { faultHook_ = std::move(hook); }
    void setWaiting(TWaitHook hook) { waiting_ = std::move(hook); }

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
    // <temp>/Taliron-<uid>/, made private to the user; with a scope (the
    // database's name) a folder of that database's own inside it, so sends
    // of other program folders never wait for each other. Empty when it
    // cannot be had safely.
    static QString DefaultWorkFolder(const QString &scope = QString());

    static QString ConfirmTestText();

    // The stage messages.
    static QString MsgStage1Generate();
    static QString MsgStage1Save();
    static QString MsgStage2NoCertificate();
    static QString MsgStage2();
    static QString MsgStage2NoFile();
    static QString MsgStage1AuthData();
    static QString MsgExportWrite(const QString &file);
    static QString MsgExportKeep();
    // Why a signed file was not taken (VantelImportStatus).
    static QString MsgImport(int status, const QString &file);
    static QString MsgStage3Data();
    static QString MsgStage3Server();
    static QString MsgStage3Reference(const QString &given);
    static QString MsgStage3Address(const QString &given);
    static QString MsgStage3Duplicate(const QString &original);
    static QString MsgStage4();
    static QString MsgStage5();
    static QString MsgStage5Error(const QString &error);
    static QString MsgCancelledWait();
    static QString MsgWaiting();

    // Reads Url, ReferenceNumber, BlobName and TimeoutInSec of an
    // InitUploadSigned answer (or a refusal's Code and the original of a
    // duplicate) into state; true when the three are there.
    static bool ReadUploadAnswer(const QString &answer, TSendState &state);
    bool ReadUploadAnswer(const QString &answer) { return ReadUploadAnswer(answer, state_); }
    // The gateway's form of a reference number: 32 hexadecimal characters.
    static bool IsReferenceNumber(const QString &text);
    // A value of the gateway fit for a message line: no control characters,
    // at most 64 characters.
    static QString Shown(const QString &text);

signals:
    void stageStarted(int stage);

private:
    void DeleteStaleFiles(const TSendState &s);
    QStringList ListStaleFiles(const TSendState &s) const;
    bool PrepareUploadFiles(TSendState &s);
    bool SignUploadMetadata(TSendState &s);
    // Stage 2 as the send is authenticated: signed, or AuthData.
    bool AuthenticateMetadata(TSendState &s);
    // Waits for this work folder's turn; false (with the message) when the
    // wait was given up.
    bool TakeTurn(QLockFile &lock, TSendState &s);
    // The file to send as N.xml in the work folder; the copy made, if any.
    bool PlaceSource(const QString &sJPKFile, TSendState &s, QString &copied);
    bool ConfirmTestSend();
    bool SendSignedMetadata(TSendState &s);
    bool SendEncryptedFile(TSendState &s);
    bool FinishTransfer(TSendState &s);
    void DeleteWorkFiles(const TSendState &s);
    // The stage is done: the hooks are told; false when one refused.
    bool Completed(TSendState &s, int stage);

    TGatewaySettings settings_;
    QString workFolder_;
    TDecision confirm_;
    TStageHook stageDone_;
    TStageHook faultHook_;
    TWaitHook waiting_;

    TSendState state_;
    std::optional<QStringList> certificate;
    std::shared_ptr<const TSecret> authData_;
    bool isTestTransaction = false;
};
