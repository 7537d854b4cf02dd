// The preferences store over a real INI file.
#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

#include "core/prefs.h"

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
