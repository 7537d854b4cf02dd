/*
 * Turns money text into whole paise and back, and reads an id from either an object or a plain
 * string.
 */
#include "records.h"

#include <QRegularExpression>

namespace demo {

QString idOf(const QJsonValue& v) { return v.isObject() ? v.toObject().value("id").toString() : v.toString(); }

qint64 paise(const QString& text)
{
    static const QRegularExpression plain(QStringLiteral("^\\s*(-?)(\\d+)(?:\\.(\\d{1,2}))?\\s*$"));
    const auto m = plain.match(text);
    if (!m.hasMatch())
        return 0;
    // Padding makes "12.5" 1200 + 50 = 1250, not 1205; text that fails the pattern gave 0 above.
    const qint64 value = m.captured(2).toLongLong() * 100 + m.captured(3).leftJustified(2, u'0').toLongLong();
    return m.captured(1).isEmpty() ? value : -value;
}

QString amountText(qint64 p)
{
    return QStringLiteral("%1%2.%3").arg(p < 0 ? "-" : "").arg(qAbs(p) / 100).arg(qAbs(p) % 100, 2, 10, QChar(u'0'));
}

} // namespace demo
