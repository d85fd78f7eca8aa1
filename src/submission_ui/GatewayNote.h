#pragma once

#include "submission/GatewaySettings.h"

#include <QLabel>

#include <functional>

class QCheckBox;

// The strip of the send view that says where "Wyślij zaznaczone" sends:
// the test gateway, or an address that is not the Ministry's (the local
// gateway), and when the Ministry's encryption certificate of that gateway
// runs out within 60 days. Hidden when there is nothing to say. It follows
// the "Wysyłka Testowa" box and reads the settings afresh whenever the view
// is shown; titleChanged carries the words for the main window's title.
class TGatewayNote : public QLabel {
    Q_OBJECT
public:
    using TSettingsLoader = std::function<TGatewaySettings()>;

    // view: the send view, whose showing refreshes the strip; test: its
    // "Wysyłka Testowa" box.
    TGatewayNote(TSettingsLoader settings, QCheckBox *test, QWidget *view, QWidget *parent = nullptr);

    // What the main window's title should add ("" for a filing).
    QString titleNote() const { return titleNote_; }

public slots:
    void refresh();

signals:
    void titleChanged(const QString &note);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TSettingsLoader settings_;
    QCheckBox *test_;
    QString titleNote_;
};
