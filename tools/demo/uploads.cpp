// Files as the client uploads them (multipart forms) and the pictures the demo draws for seeded files.
#include "records.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

namespace demo {

// A file of no organisation and a user from outside get the same "not found", which does not give
// away that the file exists.
Reply serveFile(Call& c, const QString& org, QByteArray bytes, QByteArray type)
{
    if (org.isEmpty() || !c.world.membership(org, c.userId))
        return Reply::notFound();
    return Reply::bytes(std::move(bytes), std::move(type));
}

bool seesMoney(World& w, const QJsonObject& project, const QString& userId)
{
    if (w.isOwner(project.value("org").toString(), userId))
        return true;
    // An internal project shows money to owners alone, even if someone else manages it. Elsewhere
    // the manager and helpers see it, provided they are still members.
    if (project.value("kind").toString() == u"internal" || !w.membership(project.value("org").toString(), userId))
        return false;
    bool works = idOf(project.value("manager")) == userId;
    for (const QJsonValue& h : project.value("helpers").toArray())
        works = works || idOf(h) == userId;
    return works;
}

Multipart readMultipart(const QByteArray& raw)
{
    Multipart out;
    // The boundary is taken from the first line of the body, with its leading dashes, so no header
    // is needed. A body that has no such line gives an empty form.
    const int end = raw.indexOf("\r\n");
    if (end <= 0)
        return out;
    const QByteArray boundary = raw.left(end);
    qsizetype at = 0;
    while ((at = raw.indexOf(boundary, at)) >= 0) {
        qsizetype start = at + boundary.size();
        // Two dashes after the boundary mark the end of the form.
        if (raw.mid(start, 2) == "--")
            break;
        start += 2;
        const qsizetype headEnd = raw.indexOf("\r\n\r\n", start);
        const qsizetype next = raw.indexOf(boundary, start);
        if (headEnd < 0 || next < 0)
            break;
        const QByteArray head = raw.mid(start, headEnd - start);
        // The line break before the next boundary is not part of the content. With headEnd at 100
        // and next at 120, the body starts at 104 and is 120 - 104 - 2 = 14 bytes long.
        const QByteArray body = raw.mid(headEnd + 4, next - (headEnd + 4) - 2);
        auto value = [&](const QByteArray& key) {
            const qsizetype k = head.indexOf(key + "=\"");
            if (k < 0)
                return QString();
            const qsizetype from = k + key.size() + 2;
            return QString::fromUtf8(head.mid(from, head.indexOf('"', from) - from));
        };
        const QString name = value("name");
        if (head.contains("filename=\"")) {
            out.fileName = value("filename");
            out.fileBytes = body;
        } else {
            out.fields.insert(name, QString::fromUtf8(body));
        }
        at = next;
    }
    return out;
}

// Keeps ASCII letters, digits, dots, dashes and underscores, one character for one: "Plan é 1.pdf"
// becomes "Plan___1.pdf".
QString addressName(const QString& fileName)
{
    QString out;
    for (const QChar ch : fileName)
        out +=
            (ch.isLetterOrNumber() && ch.unicode() < 128) || ch == u'.' || ch == u'-' || ch == u'_' ? ch : QChar(u'_');
    return out.isEmpty() ? QStringLiteral("file") : out;
}

std::optional<std::pair<QString, QByteArray>> firstFile(const QByteArray& raw)
{
    Multipart form = readMultipart(raw);
    // A named file with no content still counts.
    if (form.fileName.isEmpty())
        return std::nullopt;
    return std::make_pair(form.fileName, form.fileBytes);
}

QByteArray pictureBytes(const QString& name, const char* ground, const char* ink)
{
    QImage image(640, 420, QImage::Format_RGB32);
    image.fill(QColor(ground));
    QPainter p(&image);
    p.setPen(QColor(ink));
    p.setFont(QFont(QStringLiteral("Sans"), 28));
    p.drawText(image.rect(), Qt::AlignCenter, name);
    // The painter has to be finished before the image is saved.
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace demo
