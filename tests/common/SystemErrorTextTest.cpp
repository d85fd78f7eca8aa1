/*
 * Checks that system errors reach the user in Polish, from an errno code, from an English phrase
 * and from a QFile whose open has failed.
 */
#include "common/SystemErrorText.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

TEST(SystemErrorText, TheLibrarysWordsForWhatAUserCanMendInPolish) {
    const struct {
        int code;
        const char *polish;
    } cases[] = {
        {ENOENT, "nie ma takiego pliku ani folderu"},
        {EACCES, "brak uprawnień"},
        {ENOSPC, "brak miejsca na dysku"},
        {EROFS, "dysk jest tylko do odczytu"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TSystemErrorText::ofErrno(c.code), QString::fromUtf8(c.polish)) << c.code;
    // Words it does not know stay as they are.
    EXPECT_EQ(TSystemErrorText::polish(QStringLiteral("Unknown error")), QStringLiteral("Unknown error"));

    QTemporaryDir dir;
    // WriteOnly would create a missing file but not the missing folder "brak", so the open fails
    // with ENOENT.
    QFile f(dir.filePath(QStringLiteral("brak/plik.xml")));
    ASSERT_FALSE(f.open(QIODevice::WriteOnly));
    EXPECT_EQ(TSystemErrorText::of(f), QStringLiteral("nie ma takiego pliku ani folderu"));
}
