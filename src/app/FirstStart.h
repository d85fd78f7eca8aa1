#pragma once

#include "shell/PathInit.h"

#include <QString>

// The first start of an installed program: nobody ran "taliron-cli initdb"
// for this user, so the empty database is made here, in the user's data
// folder, before the data module opens it. A program folder is left as it
// is (its set-up makes the database), and so is a database on a server.
class TFirstStart {
public:
    explicit TFirstStart(const TPathInit &paths);

    // Made the database now.
    bool created() const { return created_; }
    // For the user: where the new database is; why it could not be made.
    QString message() const { return message_; }
    QString error() const { return error_; }

private:
    bool created_ = false;
    QString message_;
    QString error_;
};
