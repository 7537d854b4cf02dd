#pragma once
// The two time readers of every record.
#include <QDate>
#include <QDateTime>
#include <QJsonValue>

namespace api::models {

// An ISO 8601 date with an optional time and zone, as the instant it names in the machine's
// time zone (held in the zone the machine had when first asked, so date() and time() read
// back the local wall clock). A text without a zone is local wall-clock time; one that falls
// into a clock-change gap moves forward by the gap. Throws RecordError: Type when the value is not a
// text (so also when it is missing), Format when the text is not ISO 8601 or a field is out
// of range (month 13, 30 February, hour 24). Precision is one millisecond.
QDateTime parseTime(const QJsonValue& value);

// The same texts as a calendar day, not converted to local time: "2024-03-05" is 5 March 2024
// in every time zone. A text with a zone gives its day in UTC. Same failures as parseTime.
QDate parseDay(const QJsonValue& value);

} // namespace api::models
