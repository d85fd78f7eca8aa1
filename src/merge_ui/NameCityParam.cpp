#include "merge_ui/NameCityParam.h"

#include "merge_ui/StringGrid.h"

#include "uikit/ButtonStrip.h"
#include "uikit/Dialogs.h"
#include "uikit/Look.h"
#include "uikit/MessageDialog.h"
#include "uikit/ShellButton.h"
#include "uikit/TitleStrip.h"
#include "widgets/VantelButton.h"
#include "widgets/VantelPanel.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

TNameCityParam::TNameCityParam(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("NameCityParam"));
    setWindowTitle(QStringLiteral("Parametry"));
    setModal(true);
    resize(450, 260);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    namePanel_ = new TTitleStrip(QStringLiteral("Taliron"), false, this);
    namePanel_->setObjectName(QStringLiteral("NamePanel"));
    layout->addWidget(namePanel_);
    about_ = new QLabel(this);
    about_->setObjectName(QStringLiteral("Dotyczy"));
    about_->setWordWrap(true);
    about_->setContentsMargins(8, 4, 8, 4);
    about_->setTextFormat(Qt::PlainText);
    Look::fill(about_, Qt::white);
    about_->hide();
    layout->addWidget(about_);

    grid_ = new TStringGrid(0, 1, this);
    grid_->setObjectName(QStringLiteral("StringGrid1"));
    grid_->horizontalHeader()->hide();
    grid_->verticalHeader()->hide();
    grid_->setColumnWidth(0, 434);
    grid_->horizontalHeader()->setStretchLastSection(true);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed);
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(13);
    grid_->setFont(f);
    layout->addWidget(grid_, 1);

    auto *strip = new TButtonStrip(this, 40, TButtonStrip::Place::Centre);
    buttonPanel_ = strip;
    ok_ = strip->add(QStringLiteral("Wybierz"), QStringLiteral("ok"));
    ok_->setDefault(true);
    cancel_ = strip->add(QStringLiteral("Rezygnuj"), QStringLiteral("cancel"));
    cancel_->setCancel(true);
    layout->addWidget(buttonPanel_);
    connect(ok_, &TVantelButton::OnClick, this, [this] {
        grid_->commitEditor();
        accept();
    });
    connect(cancel_, &TVantelButton::OnClick, this, &QDialog::reject);
    InitColor();
}

void TNameCityParam::InitColor() {
    Look::fill(this, Look::DarkGreen);
    namePanel_->setColor(Look::DarkGreen);
    namePanel_->NameChildPanel()->setColor(Look::Green);
    Look::fill(buttonPanel_, Look::ButtonShadow);
    for (TVantelButton *b : {ok_, cancel_})
        paintShellButton(b);
}

void TNameCityParam::setQuestion(const QString &question) {
    const QString title = QStringLiteral("Taliron : ") + question;
    namePanel_->NameChildPanel()->setCaption(title);
    setWindowTitle(title);
}

QString TNameCityParam::Title() const {
    return namePanel_->NameChildPanel()->Caption();
}

void TNameCityParam::setAbout(const QString &about) {
    about_->setText(about);
    about_->setVisible(!about.isEmpty());
}

QString TNameCityParam::About() const {
    return about_->text();
}

void TNameCityParam::setValues(const QStringList &values) {
    grid_->setRowCount(int(values.size()));
    for (int i = 0; i < values.size(); ++i)
        grid_->setItem(i, 0, new QTableWidgetItem(values[i]));
    if (!values.isEmpty())
        grid_->setCurrentCell(0, 0);
}

QString TNameCityParam::Choice() {
    grid_->commitEditor();
    const int row = grid_->currentRow();
    const QTableWidgetItem *item = row >= 0 ? grid_->item(row, 0) : nullptr;
    return item ? item->text() : QString();
}

bool TNameCityParam::Choose(QWidget *owner, const QString &question, const QStringList &values,
                            QString *choice, const QString &about) {
    TNameCityParam dialog(TDialogs::defaultOwner(owner));
    dialog.setQuestion(question);
    dialog.setAbout(about);
    dialog.setValues(values);
    if (TDialogs::current().exec(&dialog) != QDialog::Accepted)
        return false;
    if (choice)
        *choice = dialog.Choice();
    return true;
}

void TNameCityParam::showEvent(QShowEvent *event) {
    InitColor();
    centreOn(this, parentWidget());
    QDialog::showEvent(event);
    grid_->setFocus();
}

void TNameCityParam::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}
