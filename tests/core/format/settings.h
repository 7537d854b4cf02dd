#pragma once
// Every formatting test runs twice: with the machine's settings as they come, and with German
// set wherever a program can set it (Qt's default locale and the C library's), so that a text
// which leaned on either would change and fail.
#include "platform/time/timing.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <clocale>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include "support/qt_print.h"

enum class Settings { machine, german };
inline void PrintTo(Settings s, std::ostream* os) { *os << (s == Settings::german ? "german" : "machine"); }

class Formatting : public ::testing::TestWithParam<Settings> {
protected:
    void SetUp() override
    {
        _savedLocale = QLocale();
        _savedC = std::setlocale(LC_ALL, nullptr);
        if (GetParam() == Settings::german) {
            QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
            ASSERT_EQ(QLocale().toString(1234.5, 'f', 1), QStringLiteral("1.234,5"));
            // Only where the machine has the locale; Qt's default above is set regardless.
            if (std::setlocale(LC_ALL, "de_DE.UTF-8")) {
                ASSERT_STREQ(std::localeconv()->decimal_point, ",");
            }
        }
    }
    void TearDown() override
    {
        platform::time::setClock(nullptr);
        QLocale::setDefault(_savedLocale);
        std::setlocale(LC_ALL, _savedC.c_str());
    }
    static void fixClock(const QDateTime& now)
    {
        platform::time::setClock([now] { return now; });
    }

private:
    QLocale _savedLocale;
    std::string _savedC;
};

// A local wall-clock time.
inline QDateTime at(int y, int mo, int d, int h = 12, int mi = 0, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s));
}

// The same instant as local time, as UTC and at a fixed offset: each must read the same.
inline QList<QDateTime> forms(const QDateTime& local)
{
    return {local, local.toUTC(), local.toOffsetFromUtc(-7 * 3600)};
}
