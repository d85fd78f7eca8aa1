#pragma once

#include "submission/GatewaySettings.h"

#include <QString>

// Where a send goes, in words for the user, so that a rehearsal is never
// taken for a filing: the test gateway, or a gateway at an address that is
// not the Ministry's default one (the local gateway, a changed setting). The
// Ministry's production gateway at its own address needs no words.
class TGatewayTarget {
public:
    TGatewayTarget(const TGatewaySettings &settings, bool test);

    bool test() const { return test_; }
    // The gateway's address is not the Ministry's default for it.
    bool otherAddress() const { return otherAddress_; }
    // Sending files documents with the Ministry: production, default address.
    bool isFiling() const { return !test_ && !otherAddress_; }

    // For the main window's title ("Taliron – ..."); empty for a filing.
    QString titleNote() const;
    // For the send view, a sentence or two; empty for a filing.
    QString banner() const;

private:
    bool test_;
    bool otherAddress_;
    QString url_;
    QString defaultUrl_;
};
