#pragma once

#include <QDialog>
#include <QStringList>

class QLabel;
class TStringGrid;
class TTitleStrip;
class TVantelButton;

// The choice of a city or full name during a merge: one row per value the
// files hold; the user picks one, may edit it first, and "Wybierz" takes
// the text of the current row. "Rezygnuj" (or Escape) stops the merge.
class TNameCityParam : public QDialog {
    Q_OBJECT
public:
    explicit TNameCityParam(QWidget *owner = nullptr);

    // The title becomes "Taliron : " + question.
    void setQuestion(const QString &question);
    QString Title() const;
    // Which group the choice is for, in a line of its own under the title
    // (empty: no line).
    void setAbout(const QString &about);
    QString About() const;
    // One row per value, in the order given; the first row current.
    void setValues(const QStringList &values);
    // The text in column 0 of the current row (with an open edit taken over).
    QString Choice();

    // Shows the dialog modally (through TDialogs); false when cancelled.
    static bool Choose(QWidget *owner, const QString &question, const QStringList &values, QString *choice,
                       const QString &about = QString());

    TTitleStrip *NamePanel() const { return namePanel_; }
    TStringGrid *StringGrid1() const { return grid_; }
    TVantelButton *ok() const { return ok_; }
    TVantelButton *cancel() const { return cancel_; }

    void InitColor();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    TTitleStrip *namePanel_;
    QLabel *about_;
    TStringGrid *grid_;
    QWidget *buttonPanel_;
    TVantelButton *ok_;
    TVantelButton *cancel_;
};
