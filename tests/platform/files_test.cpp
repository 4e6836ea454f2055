/*
 * Checks the basic file helpers: atomic writing, turning Windows paths into slash paths, and the
 * program folder. A failed write must leave neither a changed file nor a stray one.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/files.h"

using namespace lumi;

TEST(Files, AtomicWriteKeepsTheOldFileWhenItFails) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/a.txt";
    ASSERT_TRUE(writeFileAtomic(path, "first"));
    QByteArray got;
    ASSERT_TRUE(readWholeFile(path, &got));
    EXPECT_EQ(got, "first");
    // A folder in the way of the target: the write fails and reports it.
    QDir(dir.path()).mkdir("blocked");
    QString err;
    EXPECT_FALSE(writeFileAtomic(dir.path() + "/blocked", "x", &err));
    EXPECT_FALSE(err.isEmpty());
    // A missing parent folder is not created. The error text may also be left out, as here.
    EXPECT_FALSE(writeFileAtomic(dir.path() + "/missing/a.txt", "x"));
    ASSERT_TRUE(readWholeFile(path, &got));
    EXPECT_EQ(got, "first");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);  // no temporary left behind
}

TEST(Files, WindowsPathsBecomeSlashPaths) {
    EXPECT_EQ(fromWindowsPath("C:\\music\\a b.bmp"), "C:/music/a b.bmp");
    EXPECT_FALSE(FileExists("C:\\no\\such.bmp"));
    EXPECT_FALSE(FileExists(""));
}

TEST(Files, ProgramFolderEndsWithSlash) {
    // Callers can append a file name directly because the slash is part of the result.
    EXPECT_TRUE(ProgramFolder().endsWith('/'));
    EXPECT_TRUE(QDir(ProgramFolder()).exists());
}
