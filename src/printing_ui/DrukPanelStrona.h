#pragma once

#include "widgets/VantelPanel.h"

class QLabel;
class QSpinBox;

// The left and top margin of one report page in the print options window
// (40 pixels high); with Numer -1 a 20-pixel heading that names a report of
// a set. The panel's tag is the report's index in the window's list.
class TDrukPanelStrona : public TVantelPanel {
    Q_OBJECT
public:
    TDrukPanelStrona(int Numer, int Raport, const QString &Caption, QWidget *parent = nullptr);

    int Numer() const { return FNumer; }
    int Lewo() const;
    int Gora() const;
    void setLewo(int mm);
    void setGora(int mm);

    QLabel *lblStrona() const { return lblStrona_; }
    QSpinBox *edLewo() const { return edLewo_; }
    QSpinBox *edGora() const { return edGora_; }

    int SaveLewo = 10;
    int SaveGora = 10;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int FNumer;
    QLabel *lblStrona_ = nullptr;
    QSpinBox *edLewo_ = nullptr;
    QSpinBox *edGora_ = nullptr;
};
