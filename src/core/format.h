#pragma once
// The short English texts that screens show for record values: money, quantities, days, clock
// times, ages, counted nouns, names and file sizes. Every word comes from fixed tables and every
// number is written by our own code, so nothing follows the machine's language, number or
// locale settings. Days are QDate; instants are QDateTime and are always read in local time.
// The helpers about "today" read platform::time::now() when they are given no `now`.
#include "core/money.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

namespace core {

namespace format {

// Decimal texts as the server writes them ("1234.50"), read by money::Amount::of: no text, an
// empty text or a text that is not a decimal number (optional sign, digits, optional point and
// exponent) counts as 0. A total is shown from its Amount.
QString money(const std::optional<QString>& amount);    // rupees: "1,23,456.50" after the rupee sign
QString money(const money::Amount& amount);             // rounded to paise, halves away from zero
QString quantity(const std::optional<QString>& amount); // "3", "2.5", "1e-7"
QString quantity(const money::Amount& amount);
bool isZero(const std::optional<QString>& amount);

// "Wed 5 Mar", with " 2024" when the year is not the year of now.
QString day(QDate date, const std::optional<QDateTime>& now = std::nullopt);
QString day(const QDateTime& instant, const std::optional<QDateTime>& now = std::nullopt);
// "Tuesday 5 March", never a year.
QString longDay(QDate date);
QString longDay(const QDateTime& instant);
// "today", "tomorrow", "yesterday", else day().
QString nearDay(QDate date, const std::optional<QDateTime>& now = std::nullopt);
QString nearDay(const QDateTime& instant, const std::optional<QDateTime>& now = std::nullopt);
// Calendar days from today's date to the date's: 1 for tomorrow, -1 for yesterday.
qint64 daysFromToday(QDate date, const std::optional<QDateTime>& now = std::nullopt);
qint64 daysFromToday(const QDateTime& instant, const std::optional<QDateTime>& now = std::nullopt);
// "2025-03-05", the form the server reads.
QString isoDay(QDate date);
QString isoDay(const QDateTime& instant);

QString clock(const QDateTime& instant);      // "9:30 AM", "12:05 AM", "3:07 PM"
QString timeOfDay(const QString& text);       // "14:30:00" gives "2:30 PM"; "9" stays "9"
QString dayAndTime(const QDateTime& instant); // "today, 3:05 PM"
QString ago(const QDateTime& instant);        // "just now", "5 min ago", "3 hours ago", nearDay()
QString stamp(const QDateTime& instant);      // "14:30" today, "Tue" this week, else "5 Mar"

QString count(qint64 n, const QString& word, const std::optional<QString>& plural = std::nullopt);
QString firstName(const QString& fullName);
QString initials(const QString& fullName); // "AD", "A" or "?"
QString fileSize(qint64 bytes);            // "1023 B", "1 KB", "2.5 MB"
QString toneFor(const QString& text);      // "blue", "green", "grey" or "amber"

} // namespace format

} // namespace core
