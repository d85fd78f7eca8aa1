/*
 * Runs a table of scripts through TSqlScript::split and compares the statements it returns, with
 * the case name telling which row failed.
 */
#include "store/SqlScript.h"

#include <gtest/gtest.h>

// Pieces come back trimmed and without their terminator, and an unclosed block comment at the end
// adds nothing. A SET TERM line yields no statement itself: after it the semicolons inside the
// trigger body stay, and only ^ ends the piece.
TEST(SqlScript, SplitsLikeIsql) {
    struct Case {
        const char *name;
        const char *script;
        QStringList expected;
    } cases[] = {
        {"plain", "a;  b ;\n\nc", {"a", "b", "c"}},
        {"line comment with ;", "a -- x; y\n; b;", {"a", "b"}},
        {"block comment with ;", "/* one; two */ a; /* tail", {"a"}},
        {"quoted ;",
         "insert into t values ('x;y', 'it''s; fine');",
         {"insert into t values ('x;y', 'it''s; fine')"}},
        {"quoted identifier", "select \"a;b\" from t;", {"select \"a;b\" from t"}},
        {"comment marks inside quotes",
         "insert into t values ('--x', '/*y*/');",
         {"insert into t values ('--x', '/*y*/')"}},
        {"set term",
         "SET TERM ^ ;\ncreate trigger x as begin a; b; end^\nSET TERM ; ^\nc;",
         {"create trigger x as begin a; b; end", "c"}},
        {"lower-case set term", "set term !! ;\nx; y!!\nset term ; !!\nz;", {"x; y", "z"}},
        {"no final terminator", "a;b", {"a", "b"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TSqlScript::split(QString::fromUtf8(c.script)), c.expected) << c.name;
}
