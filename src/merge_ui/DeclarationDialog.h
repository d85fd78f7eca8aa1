#pragma once

#include <QDialog>
#include <QStringList>

#include <functional>

class TDeclarationPane;
class TDeclarationRebuild;
class TTitleStrip;
class TVantelButton;

// The declaration pane as the merge shows it, before "Scal" goes on:
// "Scal" takes the declaration as settled (once the files' disagreements
// are settled and the schema takes the header and the declaration),
// "Rezygnuj" stops the merge.
class TDeclarationDialog : public QDialog {
    Q_OBJECT
public:
    // The schema's errors about the file's head, for the declaration written or not.
    using Check = std::function<QStringList(bool writeDeclaration)>;
    // The warnings to show for the declaration written or not.
    using Notes = std::function<QStringList(bool writeDeclaration)>;

    // about: the group the declaration is for, named in the title (empty: none).
    TDeclarationDialog(TDeclarationRebuild &rebuild, bool writeByDefault, Check check, Notes notes,
                       QWidget *owner = nullptr, const QString &about = QString());

    TDeclarationPane *pane() const { return pane_; }
    TVantelButton *ok() const { return ok_; }
    TVantelButton *cancel() const { return cancel_; }

    // Shown modally through TDialogs; false when the user gave up. write:
    // whether the declaration is to be written.
    static bool Settle(QWidget *owner, TDeclarationRebuild &rebuild, bool writeByDefault, const Check &check,
                       const Notes &notes, bool *write, const QString &about = QString());

protected:
    void showEvent(QShowEvent *event) override;

private:
    void tryAccept();
    void showNotes();

    TDeclarationRebuild &rebuild_;
    Check check_;
    Notes notes_;
    TTitleStrip *title_;
    TDeclarationPane *pane_;
    QWidget *buttonPanel_;
    TVantelButton *ok_;
    TVantelButton *cancel_;
};
