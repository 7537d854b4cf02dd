/*
 * Holds the demo's records in memory as tables of JSON objects, and with them the replies, route
 * matching, session tokens, e-mail codes and notices that the handlers work with. Area and
 * SeedStep objects only file their functions in lists; registerAreas later runs the first list to
 * fill the routes, and load runs the second once all seed files are read. Lookups hand out
 * pointers into the tables, so a handler edits a record in place, while insert returns a copy.
 * Tokens depend on the key that the constructor loads, and notices leave through the send
 * callback, without which they are dropped.
 */
#include "demo.h"

#include <QBuffer>
#include <QDir>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QMessageAuthenticationCode>
#include <QImage>
#include <QJsonDocument>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimer>

#include <cstdio>

namespace demo {

namespace {

// Replies are objects or lists.
QByteArray writeJson(const QJsonValue& v)
{
    // Anything that is neither a list nor an object, such as a bare string, would come out as an
    // empty object.
    const QJsonDocument doc = v.isArray() ? QJsonDocument(v.toArray()) : QJsonDocument(v.toObject());
    return doc.toJson(QJsonDocument::Compact);
}

// 24 random bytes make 32 characters of URL-safe Base64, with no padding since 24 divides by 3.
QString randomToken()
{
    QByteArray raw(24, Qt::Uninitialized);
    for (char& c : raw)
        c = char(QRandomGenerator::system()->bounded(256));
    return QString::fromLatin1(raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// The list lives inside the function so that it is built on first use. Area objects at file scope
// in other sources may be constructed before this one's own globals, in an order C++ does not fix.
std::vector<std::pair<const char*, AreaFn>>& areas()
{
    static std::vector<std::pair<const char*, AreaFn>> list;
    return list;
}

// A simple portrait: a tinted ground, a head and shoulders in a lighter shade.
QImage portrait(const QColor& ground)
{
    QImage image(160, 160, QImage::Format_RGB32);
    image.fill(ground);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient shade(0, 0, 0, 160);
    shade.setColorAt(0, ground.lighter(125));
    shade.setColorAt(1, ground.darker(115));
    p.fillRect(image.rect(), shade);
    const QColor figure = ground.lighter(170);
    p.setPen(Qt::NoPen);
    p.setBrush(figure);
    // The head spans 30 to 98 from the top, which leaves a small gap above the shoulders, whose
    // curve peaks at 104. Both shapes are centred on x = 80.
    p.drawEllipse(QPointF(80, 64), 30, 34);
    QPainterPath body;
    body.moveTo(22, 160);
    body.cubicTo(26, 112, 54, 104, 80, 104);
    body.cubicTo(106, 104, 134, 112, 138, 160);
    body.closeSubpath();
    p.drawPath(body);
    return image;
}

} // namespace

// ---- Reply

Reply Reply::json(const QJsonValue& value, int status)
{
    Reply r;
    r.status = status;
    r.body = writeJson(value);
    return r;
}

Reply Reply::error(int status, const QString& message, const QJsonObject& fields, const QString& code)
{
    // The one shape of all errors: code, message and fields under "error". The fields object is
    // there even when it is empty.
    return json(QJsonObject{{"error", QJsonObject{{"code", code}, {"message", message}, {"fields", fields}}}}, status);
}

Reply Reply::fields(const QJsonObject& fields)
{
    // The general message repeats that of the first field, and QJsonObject keeps its keys sorted:
    // with "title" and "assignee_id" both failing, the one for "assignee_id" is shown. This
    // default text remains only if no field is given.
    QString message = QStringLiteral("Check the marked fields.");
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        const QJsonValue v = it.value();
        message = v.isArray() ? v.toArray().at(0).toString() : v.toString();
        break;
    }
    return error(400, message, fields);
}

Reply Reply::field(const QString& key, const QString& message)
{
    return fields(QJsonObject{{key, QJsonArray{message}}});
}

Reply Reply::bytes(QByteArray body, QByteArray type)
{
    Reply r;
    r.body = std::move(body);
    r.type = std::move(type);
    return r;
}

// ---- Routes

void Routes::add(const QByteArray& method, const QString& pattern, Handler h, Access a)
{
    QStringList segments = pattern.split(u'/');
    // Reduces parameters to a bare colon, as their names make no difference to matching:
    // "/tasks/:id/" and "/tasks/:task/" have the same shape, and the second could never be reached
    // under the same method.
    auto shape = [](QStringList s) {
        for (QString& part : s)
            if (part.startsWith(u':'))
                part = QStringLiteral(":");
        return s;
    };
    // Ends the program at registration rather than letting the earlier route silently win.
    for (const Route& route : _routes)
        if (route.method == method && shape(route.segments) == shape(segments))
            qFatal("velmo-demo: %s %s is registered twice (areas %s and %s); serve both from one handler",
                   method.constData(), qPrintable(pattern), route.area, _area);
    _routes.push_back(Route{method, std::move(segments), std::move(h), a, _area});
}

// Takes the first route, in order of registration, whose method and path both fit. So a fixed path
// such as "/tasks/new/" has to be added before "/tasks/:id/" to be reached. The handler in the
// result points at the stored route and is not a copy of it.
Routes::Match Routes::find(const QByteArray& method, const QString& path) const
{
    Match out;
    // A slash at the end counts: "/tasks/7/" splits into four segments, the first and last empty,
    // and "/tasks/7" into three, so they do not match each other.
    const QStringList segments = path.split(u'/');
    for (const Route& route : _routes) {
        if (route.segments.size() != segments.size())
            continue;
        QHash<QString, QString> params;
        bool same = true;
        for (qsizetype i = 0; i < segments.size() && same; ++i) {
            const QString& want = route.segments[i];
            // An empty segment does not fill a parameter. It falls to the plain comparison, where
            // ":id" differs from "", so "/tasks//" is not taken for a task.
            if (want.startsWith(u':') && !segments[i].isEmpty())
                params.insert(want.mid(1), segments[i]);
            else
                same = want == segments[i];
        }
        if (!same)
            continue;
        // The path fits but under another method. The search goes on, as a later route may have
        // the right one; pathKnown without a handler tells the caller that only the method was
        // wrong.
        if (route.method != method) {
            out.pathKnown = true;
            continue;
        }
        out.handler = &route.handler;
        out.access = route.access;
        out.params = std::move(params);
        return out;
    }
    return out;
}

Area::Area(const char* name, AreaFn fn) { areas().emplace_back(name, fn); }

void registerAreas(Routes& routes)
{
    for (const auto& [name, fn] : areas()) {
        // Has to come before the call, since Routes::add stores the current area with each route
        // and names it when two collide.
        routes.setArea(name);
        fn(routes);
    }
}

namespace {
// Built on first use, for the same reason as the list of areas.
std::vector<std::pair<const char*, SeedFn>>& seedSteps()
{
    static std::vector<std::pair<const char*, SeedFn>> steps;
    return steps;
}
} // namespace

SeedStep::SeedStep(const char* name, SeedFn fn) { seedSteps().emplace_back(name, fn); }

void runSeedSteps(World& world)
{
    for (const auto& [name, fn] : seedSteps())
        fn(world);
}

// ---- World

World::World(Options options) : _options(std::move(options)), _timers(std::make_unique<QObject>()) { loadKey(); }

// Returns false at the first fault, with the reason in why, which must not be null. Tables read up
// to then stay filled, so a world that failed to load is not an empty one.
bool World::load(QString* why)
{
    const QDir dir(_options.seedDir);
    // Sorted by name, so that records of a table spread over several files get the same order on
    // each run. That order decides which record World::first finds.
    const QStringList files = dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    if (files.isEmpty()) {
        *why = QStringLiteral("no seed files in %1").arg(dir.absolutePath());
        return false;
    }
    QHash<QString, QString> seenIn; // table + id -> the file that had it first
    for (const QString& name : files) {
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::ReadOnly)) {
            *why = QStringLiteral("cannot read %1").arg(f.fileName());
            return false;
        }
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &error);
        if (error.error != QJsonParseError::NoError || !doc.isObject()) {
            *why = QStringLiteral("%1: %2").arg(name, error.errorString());
            return false;
        }
        const QJsonObject tables = doc.object();
        for (auto it = tables.begin(); it != tables.end(); ++it) {
            if (it.key().startsWith(u'_'))
                continue; // a comment
            if (!it.value().isArray()) {
                *why = QStringLiteral("%1: \"%2\" is not a list of records").arg(name, it.key());
                return false;
            }
            Table& t = _tables[it.key()];
            for (const QJsonValue& v : it.value().toArray()) {
                const QJsonObject record = v.toObject();
                // A repeated id would make every lookup find the first record only.
                const QString id = record.value("id").toString();
                // Records without an id, which some tables may hold, are taken without this test.
                if (!id.isEmpty()) {
                    // The line break keeps table and id apart. Run together, table "task" with id
                    // "s1" and table "tasks" with id "1" would give the same key.
                    const QString key = it.key() + u'\n' + id;
                    if (const auto seen = seenIn.constFind(key); seen != seenIn.constEnd()) {
                        *why =
                            QStringLiteral("id \"%1\" of \"%2\" stands in %3 and in %4").arg(id, it.key(), *seen, name);
                        return false;
                    }
                    seenIn.insert(key, name);
                }
                t.append(record);
            }
        }
    }
    // The steps come after all files so that they can build on any table, and the photos last so
    // that people added by a step get theirs too.
    runSeedSteps(*this);
    makePhotos();
    return true;
}

// Searches from the start and returns the stored record itself, or null. An empty id matches a
// record that has no id. A table name not seen before adds an empty table.
QJsonObject* World::find(const QString& table, const QString& id)
{
    for (QJsonObject& r : _tables[table])
        if (r.value("id").toString() == id)
            return &r;
    return nullptr;
}

// The pointers lead to the stored records, in table order, so changes made through them last.
QList<QJsonObject*> World::where(const QString& table, const std::function<bool(const QJsonObject&)>& pred)
{
    QList<QJsonObject*> out;
    for (QJsonObject& r : _tables[table])
        if (pred(r))
            out.append(&r);
    return out;
}

QJsonObject* World::first(const QString& table, const std::function<bool(const QJsonObject&)>& pred)
{
    for (QJsonObject& r : _tables[table])
        if (pred(r))
            return &r;
    return nullptr;
}

// Counts up separately for each prefix, as in "t-n1", "t-n2", and skips ids that a record of any
// table already has, for instance from the seed. Checklist lines lie inside their task, where this
// search does not look; the counter alone keeps ids made here apart.
QString World::newId(const QString& prefix)
{
    int& n = _nextId[prefix];
    QString id;
    do {
        id = QStringLiteral("%1-n%2").arg(prefix).arg(++n);
    } while (std::any_of(_tables.begin(), _tables.end(), [&](const auto& entry) {
        const Table& t = entry.second;
        return std::any_of(t.begin(), t.end(), [&](const QJsonObject& r) { return r.value("id").toString() == id; });
    }));
    return id;
}

// An id or created_at the record already has is kept, and such an id is not tested for being
// taken. The result is a copy: later changes to it do not reach the table.
QJsonObject World::insert(const QString& table, QJsonObject record, const QString& prefix)
{
    if (!record.contains("id"))
        record.insert("id", newId(prefix));
    if (!record.contains("created_at"))
        record.insert("created_at", now());
    _tables[table].append(record);
    return record;
}

// UTC in whole seconds, always in the same format, so these texts sort by time.
QString World::now() { return QDateTime::currentDateTimeUtc().toString(Qt::ISODate); }

QJsonObject* World::personByEmail(const QString& email)
{
    return first(QStringLiteral("people"), [&](const QJsonObject& p) {
        return p.value("email").toString().compare(email, Qt::CaseInsensitive) == 0;
    });
}

QString World::fullName(const QJsonObject& p) const
{
    // Drops parts that are empty or blank before joining, so "Ann" with no last name gives "Ann"
    // and not "Ann" with a space after it.
    return QStringList{p.value("first_name").toString(), p.value("last_name").toString()}
        .filter(QRegularExpression(QStringLiteral("\\S")))
        .join(u' ');
}

QJsonObject World::brief(const QString& userId)
{
    const QJsonObject* p = person(userId);
    // An unknown person gets the same keys with empty values, so whoever reads the result needs no
    // special case.
    if (!p)
        return QJsonObject{{"id", userId}, {"email", ""}, {"full_name", ""}, {"avatar_url", QJsonValue::Null}};
    return QJsonObject{{"id", userId},
                       {"email", p->value("email")},
                       {"full_name", fullName(*p)},
                       {"avatar_url", p->value("avatar_url").isString() ? p->value("avatar_url") : QJsonValue::Null}};
}

void World::makePhotos()
{
    // "photo": {"format": "jpeg" | "png", "color": "#RRGGBB"} in a person's seed record.
    for (QJsonObject& p : _tables["people"]) {
        const QJsonObject photo = p.value("photo").toObject();
        // People without a photo entry are left alone. That includes those already drawn, since
        // the entry is removed at the end of the loop.
        if (photo.isEmpty())
            continue;
        const bool png = photo.value("format").toString() == QLatin1String("png");
        const QString path =
            QStringLiteral("/api/media/avatars/%1.%2").arg(p.value("id").toString(), png ? "png" : "jpg");
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        portrait(QColor(photo.value("color").toString(QStringLiteral("#5B7FA6"))))
            .save(&buffer, png ? "PNG" : "JPEG", 88);
        if (bytes.isEmpty())
            continue; // no image writer for the format: initials instead
        // The same path is the key here and the person's avatar_url, so a request for that address
        // finds its bytes through World::photo.
        _photos.insert(path, {bytes, png ? "image/png" : "image/jpeg"});
        p.insert("avatar_url", path);
        p.remove("photo");
    }
}

std::optional<std::pair<QByteArray, QByteArray>> World::photo(const QString& path) const
{
    const auto it = _photos.find(path);
    if (it == _photos.end())
        return std::nullopt;
    return *it;
}

// Null means that the user is not in the organisation; many callers use this as a plain yes or no.
// The pair is expected once, as the first match decides the role.
QJsonObject* World::membership(const QString& orgId, const QString& userId)
{
    return first(QStringLiteral("memberships"), [&](const QJsonObject& m) {
        return m.value("org").toString() == orgId && m.value("user").toString() == userId;
    });
}

bool World::isOwner(const QString& orgId, const QString& userId)
{
    const QJsonObject* m = membership(orgId, userId);
    return m && m->value("role").toString() == QLatin1String("owner");
}

// ---- Tokens

namespace {
// This alphabet has no dot, which lets sign and read use one to part the body from its signature.
QByteArray b64(const QByteArray& raw)
{
    return raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}
} // namespace

// Without a key file the key is random and lives as long as this run, and so do the sessions. With
// one, sign-ins and their revocations carry over to the next run.
void World::loadKey()
{
    const QString path = _options.keyFile;
    if (path.isEmpty()) {
        _key = QByteArray(32, Qt::Uninitialized);
        for (char& c : _key)
            c = char(QRandomGenerator::system()->bounded(256));
        return;
    }
    _revokedFile = path + QStringLiteral(".revoked");
    QFile f(path);
    if (f.open(QIODevice::ReadOnly)) {
        _key = QByteArray::fromBase64(f.readAll().trimmed());
        f.close();
    }
    // Covers a file that is missing, unreadable or too short. Each gets a new key, which ends the
    // sessions signed with the old one.
    if (_key.size() < 32) {
        _key = QByteArray(32, Qt::Uninitialized);
        for (char& c : _key)
            c = char(QRandomGenerator::system()->bounded(256));
        QDir().mkpath(QFileInfo(path).absolutePath());
        // NewOnly refuses to open a file that exists, so an unusable old one has to go first.
        QFile::remove(path);
        QFile out(path);
        // Owner-only from its first byte: the key signs every session.
        if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)
            || out.write(_key.toBase64() + '\n') < 0)
            std::fprintf(stderr, "velmo-demo: cannot keep the token key in %s; sessions end with this run\n",
                         qPrintable(path));
        QFile::remove(_revokedFile); // a new key: the old sign-ins are void anyway
    }
    // One sign-in id per line, as World::revoke appends them.
    QFile revoked(_revokedFile);
    if (revoked.open(QIODevice::ReadOnly))
        for (const QByteArray& line : revoked.readAll().split('\n'))
            if (!line.trimmed().isEmpty())
                _revoked.insert(QString::fromLatin1(line.trimmed()));
}

// The token is the encoded claims, a dot, and an HMAC-SHA256 over the encoded text. The claims are
// signed but not hidden. Only an access token, kind 'a', carries its end; milliseconds since 1970
// fit a double exactly.
QString World::sign(const Claims& c) const
{
    QJsonObject o{{"k", QString(QChar::fromLatin1(c.kind))}, {"u", c.userId}, {"s", c.signIn}};
    if (c.kind == 'a')
        o.insert("e", double(c.until));
    const QByteArray body = b64(QJsonDocument(o).toJson(QJsonDocument::Compact));
    const QByteArray mac = QMessageAuthenticationCode::hash(body, _key, QCryptographicHash::Sha256);
    return QString::fromLatin1(body + '.' + b64(mac));
}

// Gives the claims of a token signed with this key. It does not look at the end, the revocations
// or whether the person exists; check, renew and revoke each test what they need.
std::optional<World::Claims> World::read(const QString& token) const
{
    const QByteArray raw = token.toLatin1();
    const qsizetype dot = raw.indexOf('.');
    if (dot <= 0 || raw.size() > 4096)
        return std::nullopt;
    const QByteArray body = raw.left(dot);
    const QByteArray given = QByteArray::fromBase64(raw.mid(dot + 1), QByteArray::Base64UrlEncoding);
    // Computed over the encoded text as received, and compared before that text is parsed, so the
    // JSON below was signed with this key.
    const QByteArray mac = QMessageAuthenticationCode::hash(body, _key, QCryptographicHash::Sha256);
    if (given.size() != mac.size())
        return std::nullopt;
    char diff = 0; // the same time whatever the first wrong byte
    for (qsizetype i = 0; i < mac.size(); ++i)
        diff |= char(given[i] ^ mac[i]);
    if (diff != 0)
        return std::nullopt;
    const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromBase64(body, QByteArray::Base64UrlEncoding)).object();
    Claims c;
    const QString kind = o.value("k").toString();
    // An unknown kind becomes 0 and is refused below. A refresh token has no "e", so its until
    // reads as 0 and must not be taken for an end.
    c.kind = kind == u"a" ? 'a' : kind == u"r" ? 'r' : 0;
    c.userId = o.value("u").toString();
    c.signIn = o.value("s").toString();
    c.until = qint64(o.value("e").toDouble());
    if (!c.kind || c.userId.isEmpty() || c.signIn.isEmpty())
        return std::nullopt;
    return c;
}

bool World::personExists(const QString& userId) const
{
    // Uses find because the method is const: the index operator would add a missing table.
    const auto people = _tables.find(QStringLiteral("people"));
    return people != _tables.end()
        && std::any_of(people->second.begin(), people->second.end(),
                       [&](const QJsonObject& p) { return p.value("id").toString() == userId; });
}

World::Tokens World::issue(const QString& userId)
{
    // Both tokens share this id, and revocation goes by it, so signing out ends the pair without
    // touching the user's other sign-ins.
    const QString signIn = randomToken();
    const qint64 until = QDateTime::currentMSecsSinceEpoch() + _options.accessTtlMs;
    return Tokens{sign({'a', userId, signIn, until}), sign({'r', userId, signIn, 0})};
}

World::TokenState World::check(const QString& access, QString* userId) const
{
    const auto c = read(access);
    // Tested before the end, so a revoked token is unknown even when it has also expired. The
    // answer "expired" is thus kept for tokens that were otherwise good. userId is written only
    // for a valid token and may be null.
    if (!c || c->kind != 'a' || _revoked.contains(c->signIn) || !personExists(c->userId))
        return TokenState::unknown;
    if (c->until <= QDateTime::currentMSecsSinceEpoch())
        return TokenState::expired;
    if (userId)
        *userId = c->userId;
    return TokenState::valid;
}

// Makes a new access token for the same sign-in; the refresh token stays in use. That one has no
// end of its own and works until it is revoked, its person is gone or the key changes.
std::optional<QString> World::renew(const QString& refresh)
{
    const auto c = read(refresh);
    if (!c || c->kind != 'r' || _revoked.contains(c->signIn) || !personExists(c->userId))
        return std::nullopt;
    ++_renewals;
    return sign({'a', c->userId, c->signIn, QDateTime::currentMSecsSinceEpoch() + _options.accessTtlMs});
}

void World::revoke(const QString& refresh)
{
    // The access tokens of that sign-in go too; other sign-ins of the user keep theirs.
    const auto c = read(refresh);
    // A sign-in already revoked is not written again, which keeps the file at one line for each.
    if (!c || c->kind != 'r' || _revoked.contains(c->signIn))
        return;
    _revoked.insert(c->signIn);
    // Without a key file there is nothing to keep: the key is gone after this run, and the tokens
    // with it.
    if (_revokedFile.isEmpty())
        return;
    QFile f(_revokedFile);
    if (f.open(QIODevice::Append, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        f.write(c->signIn.toLatin1() + '\n');
}

void World::sendCode(const QString& email, const QString& purpose)
{
    // Six digits with zeros in front: 42 becomes "000042".
    const QString code = QStringLiteral("%1").arg(QRandomGenerator::global()->bounded(1'000'000), 6, 10, QChar(u'0'));
    // Valid for 600 seconds. The key joins purpose and address in lower case, so a new code
    // replaces the one before it for that purpose and leaves those for other purposes alone.
    _codes.insert(purpose + u'\n' + email.toLower(), Code{code, QDateTime::currentDateTimeUtc().addSecs(600)});
    // The demo's e-mail: always printed, even when quiet, since a person needs it to go on.
    std::printf("code for %s (%s): %s\n", qPrintable(email), qPrintable(purpose), qPrintable(code));
    std::fflush(stdout);
}

// A match does not use the code up; it stays until forgetCode, a newer code or its end.
bool World::codeMatches(const QString& email, const QString& purpose, const QString& code) const
{
    const auto it = _codes.find(purpose + u'\n' + email.toLower());
    return it != _codes.end() && it->until > QDateTime::currentDateTimeUtc() && it->code == code;
}

void World::markVerified(const QString& email, const QString& purpose)
{
    auto it = _codes.find(purpose + u'\n' + email.toLower());
    if (it != _codes.end())
        it->verified = true;
}

// Being verified lasts no longer than the code itself, since markVerified does not move its end.
bool World::isVerified(const QString& email, const QString& purpose) const
{
    const auto it = _codes.find(purpose + u'\n' + email.toLower());
    return it != _codes.end() && it->verified && it->until > QDateTime::currentDateTimeUtc();
}

std::optional<QString> World::codeFor(const QString& email, const QString& purpose) const
{
    const auto it = _codes.find(purpose + u'\n' + email.toLower());
    if (it == _codes.end() || it->until <= QDateTime::currentDateTimeUtc())
        return std::nullopt;
    return it->code;
}

void World::forgetCode(const QString& email, const QString& purpose)
{
    _codes.remove(purpose + u'\n' + email.toLower());
}

// A record's own "org" comes first, else that of its project, which may be stored as an id or as
// an object. The search goes one step at most: a project without an organisation gives empty text,
// so it cannot circle.
QString World::orgOf(const QString& table, const QString& id)
{
    const QJsonObject* r = id.isEmpty() ? nullptr : find(table, id);
    if (!r)
        return {};
    if (r->value("org").isString())
        return r->value("org").toString();
    const QJsonValue project = r->value("project");
    const QString projectId = project.isObject() ? project.toObject().value("id").toString() : project.toString();
    if (table == QLatin1String("projects") || projectId.isEmpty())
        return {};
    return orgOf(QStringLiteral("projects"), projectId);
}

// Topics read as kind and id, such as "task:t1". An unknown kind, a missing id or a record that
// does not exist gives empty text.
QString World::orgOfTopic(const QString& topic)
{
    const qsizetype colon = topic.indexOf(u':');
    const QString kind = topic.left(colon);
    const QString id = colon < 0 ? QString() : topic.mid(colon + 1);
    if (kind == QLatin1String("org"))
        return find(QStringLiteral("orgs"), id) ? id : QString();
    static const QHash<QString, QString> tables{{QStringLiteral("project"), QStringLiteral("projects")},
                                                {QStringLiteral("task"), QStringLiteral("tasks")},
                                                {QStringLiteral("purchase"), QStringLiteral("purchases")},
                                                {QStringLiteral("quotation"), QStringLiteral("quotations")},
                                                {QStringLiteral("step"), QStringLiteral("plan_steps")}};
    const auto table = tables.find(kind);
    return table == tables.end() ? QString() : orgOf(*table, id);
}

void World::notify(const QString& type, const QJsonObject& data, const QString& orgId)
{
    if (!send)
        return;
    // The organisation the notice is about decides who hears it.
    QString org = orgId.isEmpty() ? data.value("org_id").toString() : orgId;
    static const QList<std::pair<const char*, const char*>> records{{"project_id", "projects"},
                                                                    {"task_id", "tasks"},
                                                                    {"purchase_id", "purchases"},
                                                                    {"quotation_id", "quotations"},
                                                                    {"expense_id", "expenses"}};
    // Tried in this order until one yields an organisation. If the project_id finds none but the
    // task_id does, the task's organisation is used.
    for (const auto& [key, table] : records)
        if (org.isEmpty())
            org = orgOf(QLatin1String(table), data.value(QLatin1String(key)).toString());
    QSet<QString> orgs;
    if (!org.isEmpty()) {
        orgs.insert(org);
    } else if (const QString user = data.value("user_id").toString(); !user.isEmpty()) {
        // A person's own change (their name, their photo): the people of their organisations.
        for (const QJsonObject& m : _tables[QStringLiteral("memberships")])
            if (m.value("user").toString() == user)
                orgs.insert(m.value("org").toString());
        // Someone in no organisation hears of their own change alone; told then stays empty, so
        // nothing is sent twice.
        if (orgs.isEmpty())
            notifyUser(user, type, data);
    }
    // Each person once, even if they belong to several of the organisations.
    QStringList told;
    for (const QJsonObject& m : _tables[QStringLiteral("memberships")])
        if (orgs.contains(m.value("org").toString()) && !told.contains(m.value("user").toString()))
            told << m.value("user").toString();
    if (!told.isEmpty()) // nobody is nobody, not everyone
        send(told, {}, QJsonObject{{"type", type}, {"data", data}});
}

void World::notifyUser(const QString& userId, const QString& type, const QJsonObject& data)
{
    if (send && !userId.isEmpty())
        send({userId}, {}, QJsonObject{{"type", type}, {"data", data}});
}

void World::notifyTopic(const QString& topic, const QString& type, const QJsonObject& data)
{
    if (send && !topic.isEmpty())
        send({}, topic, QJsonObject{{"type", type}, {"data", data}});
}

void World::addNotice(const QString& userId, const QString& orgId, const QString& type, const QString& title,
                      const QString& body, const QString& actorId, const QString& targetType, const QString& targetId)
{
    QJsonObject n{{"user", userId},
                  {"org", orgId.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(orgId)},
                  {"type", type},
                  {"title", title},
                  {"body", body},
                  {"target_type", targetType},
                  {"target_id", targetId.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(targetId)},
                  {"is_read", false}};
    if (!actorId.isEmpty())
        n.insert("actor", actorId);
    // The record now has its id and created_at, which the copy sent to the client needs.
    n = insert(QStringLiteral("notifications"), n, QStringLiteral("n"));
    // The stored notice keeps the actor's id, while the one sent has the actor's brief and no
    // "user", as it goes to that user only.
    QJsonObject shown = n;
    shown.remove("user");
    if (!actorId.isEmpty())
        shown.insert("actor", brief(actorId));
    notifyUser(userId, QStringLiteral("notification.new"), QJsonObject{{"notification", shown}, {"pop", true}});
}

// The timer hangs on _timers, so calls still waiting are dropped when the world goes and do not
// run on a destroyed one.
void World::later(int ms, std::function<void()> fn) { QTimer::singleShot(ms, _timers.get(), std::move(fn)); }

void World::log(const QString& line) const
{
    if (_options.quiet)
        return;
    std::printf("%s\n", qPrintable(line));
    // Shows the line at once even when the output goes to a pipe or a file, where it would
    // otherwise wait in the buffer.
    std::fflush(stdout);
}

} // namespace demo
