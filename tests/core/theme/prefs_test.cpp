// The preferences store over a real INI file.
#include <gtest/gtest.h>

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include "core/prefs.h"

using namespace core;

TEST(Prefs, TextsRoundTripAndReachTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("prefs.ini");
    {
        auto prefs = Prefs::openFile(path);
        EXPECT_EQ(prefs->getString("theme"), std::nullopt);
        prefs->setString("theme", "dark");
        prefs->setString("org", "");
        prefs->setString("home_whose", "a,b; c=d");
        EXPECT_EQ(prefs->getString("theme"), "dark"); // visible at once
        EXPECT_EQ(prefs->getString("org"), "");
        prefs->remove("home_whose");
        prefs->remove(""); // removes nothing
        EXPECT_EQ(prefs->getString("home_whose"), std::nullopt);
    }
    auto again = Prefs::openFile(path);
    EXPECT_EQ(again->getString("theme"), "dark");
    EXPECT_EQ(again->getString("org"), "");
    EXPECT_EQ(again->getString("home_whose"), std::nullopt);
}

TEST(Prefs, ValueThatIsNotATextReadsAsNone)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("prefs.ini");
    {
        QSettings raw(path, QSettings::IniFormat);
        raw.setValue("theme", QStringList{"light", "dark"});
    }
    auto prefs = Prefs::openFile(path);
    EXPECT_EQ(prefs->getString("theme"), std::nullopt);
}

TEST(Prefs, AWriteReachesTheFileAtOnce)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("settings/prefs.ini");
    auto prefs = Prefs::openFile(path);
    int told = 0;
    prefs->onCannotSave = [&] { ++told; };
    prefs->setString("theme", "dark");
    // Not when the store goes: a run that ends abruptly keeps it.
    EXPECT_EQ(Prefs::openFile(path)->getString("theme"), "dark");
    EXPECT_TRUE(prefs->saving());
    EXPECT_EQ(told, 0);
}

TEST(Prefs, AStoreThatCannotBeWrittenSaysSoOnceAndKeepsTheRunsSettings)
{
    // Its folder would have to be made inside a file: nobody can write it, whoever runs the test.
    QTemporaryDir dir;
    const QString file = dir.filePath("plain-file");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    auto prefs = Prefs::openFile(file + "/settings/prefs.ini");
    int told = 0;
    prefs->onCannotSave = [&] { ++told; };
    prefs->setString("theme", "dark");
    EXPECT_EQ(told, 1);
    EXPECT_FALSE(prefs->saving());
    prefs->setString("theme", "light");
    prefs->setString("org", "o2");
    prefs->remove("org");
    EXPECT_EQ(told, 1);                            // not on every change
    EXPECT_EQ(prefs->getString("theme"), "light"); // this run still has it
}
