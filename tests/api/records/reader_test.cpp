// The reading kinds, the reply readers, and what a record error says.
#include "api/models/common.h"
#include "api/models/people.h"
#include "api/models/replies.h"
#include "table.h"

#include <map>

using namespace api::models;
using namespace recordtest;

namespace {

// The show overloads turn a read value into the notation of the table's expect column. Texts get
// quotes, so that an empty text prints as "" and differs from the word none of an empty optional.
QString show(const QString& s) { return u'"' + s + u'"'; }
QString show(Int n) { return QString::number(n); }
QString show(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }
// Converting to UTC first makes the output independent of the zone the value carries. 18:30:00Z
// prints as 18:30:00.000Z, always with milliseconds.
QString show(const QDateTime& t) { return t.toUTC().toString(Qt::ISODateWithMs); }
QString show(const QDate& d) { return d.toString(Qt::ISODate); }
// Elements are joined without quotes, so the list of "a" and "" prints as [a,] with nothing after
// the comma.
QString show(const QStringList& l) { return u'[' + l.join(u',') + u']'; }
QString show(const UserBrief& u) { return QStringLiteral("user ") + u.id; }
// Reduces the users to their ids and lets the overload for texts do the formatting, so users a and
// b print as [a,b].
QString show(const QList<UserBrief>& l)
{
    QStringList ids;
    for (const UserBrief& u : l)
        ids << u.id;
    return show(ids);
}
// A QJsonDocument holds an array or an object at its top and no bare scalar, so the value is
// wrapped in an array. That is why 2.5 prints as [2.5] and the array [1] as [[1]].
QString show(const QJsonValue& v)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact));
}
QString show(const QJsonObject& o) { return show(QJsonValue(o)); }
// The list is already an array and gets no further wrapping, unlike a single object, which prints
// inside brackets.
QString show(const QList<QJsonObject>& l)
{
    QJsonArray a;
    for (const QJsonObject& o : l)
        a.append(o);
    return QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact));
}
// Must stay below the overloads it calls: for types such as Int or QString, the unqualified call
// finds just those declared before the template.
template<class T>
QString show(const std::optional<T>& v)
{
    return v ? show(*v) : QStringLiteral("none");
}

// Reads key "k" into a field of type F, through the same dispatch the records use.
template<class F>
QString readAs(const Reader& r)
{
    // The braces give numbers and flags a defined start of 0 or false, so a field that the read
    // leaves untouched does not print an indeterminate value.
    F field{};
    r("k", field);
    return show(field);
}

// Since the field type appears only in the body of readAs, its instantiations share one signature
// and fit in one map. A new kind needs an entry here, and a show overload if its type has none
// yet.
const std::map<std::string, QString (*)(const Reader&)> kinds = {
    {"text", readAs<QString>},
    {"optional text", readAs<std::optional<QString>>},
    {"integer", readAs<Int>},
    {"optional integer", readAs<std::optional<Int>>},
    {"flag", readAs<bool>},
    {"optional flag", readAs<std::optional<bool>>},
    {"instant", readAs<QDateTime>},
    {"optional instant", readAs<std::optional<QDateTime>>},
    {"day", readAs<QDate>},
    {"optional day", readAs<std::optional<QDate>>},
    {"record", readAs<UserBrief>},
    {"optional record", readAs<std::optional<UserBrief>>},
    {"list", readAs<QList<UserBrief>>},
    {"optional list", readAs<std::optional<QList<UserBrief>>>},
    {"texts", readAs<QStringList>},
    {"optional texts", readAs<std::optional<QStringList>>},
    {"raw list", readAs<QList<QJsonObject>>},
    {"optional raw", readAs<std::optional<QJsonObject>>},
    {"any", readAs<std::optional<QJsonValue>>},
};

struct KindCase {
    // Must be spelled as in the map above, because the lookup uses at(), which throws
    // std::out_of_range for an unknown name.
    const char* kind;
    const char* value;  // JSON text under "k"; nullptr: the key is absent
    const char* expect; // what is read, or "!type <path>" / "!format <path>"
};

// Plain texts, numbers, flags and lists turn absent or null into an empty value, optional kinds
// into none, while a plain instant, day or record fails. Values are not converted between JSON
// types: "5" is no integer and 1 is no flag. Fractions are cut towards zero, so 2.9 gives 2 and
// -2.9 gives -2, and numbers beyond 64 bits stop at the limit, as 1e300 does at
// 9223372036854775807.
const KindCase kindCases[] = {
    {"text", nullptr, "\"\""},
    {"text", "null", "\"\""},
    {"text", "\"\"", "\"\""},
    {"text", "\"a\"", "\"a\""},
    {"text", "5", "!type k"},
    {"text", "true", "!type k"},
    {"text", "{}", "!type k"},
    {"text", "[]", "!type k"},
    {"optional text", nullptr, "none"},
    {"optional text", "null", "none"},
    {"optional text", "\"\"", "\"\""},
    {"optional text", "5", "!type k"},

    {"integer", nullptr, "0"},
    {"integer", "null", "0"},
    {"integer", "7", "7"},
    {"integer", "2.9", "2"},
    {"integer", "-2.9", "-2"},
    {"integer", "2048.7", "2048"},
    {"integer", "90.0", "90"},
    {"integer", "5e9", "5000000000"},
    {"integer", "9223372036854775807", "9223372036854775807"},
    {"integer", "1e300", "9223372036854775807"},
    {"integer", "-1e300", "-9223372036854775808"},
    {"integer", "\"5\"", "!type k"},
    {"integer", "true", "!type k"},
    {"integer", "[]", "!type k"},
    {"optional integer", nullptr, "none"},
    {"optional integer", "null", "none"},
    {"optional integer", "0", "0"},
    {"optional integer", "-0.5", "0"},
    {"optional integer", "\"1\"", "!type k"},

    {"flag", nullptr, "false"},
    {"flag", "null", "false"},
    {"flag", "true", "true"},
    {"flag", "\"true\"", "!type k"},
    {"flag", "1", "!type k"},
    {"flag", "{}", "!type k"},
    {"optional flag", nullptr, "none"},
    {"optional flag", "false", "false"},
    {"optional flag", "0", "!type k"},

    {"instant", nullptr, "!type k"},
    {"instant", "null", "!type k"},
    {"instant", "\"2024-03-05T18:30:00Z\"", "2024-03-05T18:30:00.000Z"},
    {"instant", "1709663400", "!type k"},
    {"instant", "\"05/03/2024\"", "!format k"},
    {"optional instant", nullptr, "none"},
    {"optional instant", "null", "none"},
    {"optional instant", "\"\"", "!format k"},
    {"optional instant", "{}", "!type k"},

    {"day", nullptr, "!type k"},
    {"day", "null", "!type k"},
    {"day", "\"2024-03-05\"", "2024-03-05"},
    {"day", "20240305", "!type k"},
    {"day", "\"2024-02-30\"", "!format k"},
    {"optional day", nullptr, "none"},
    {"optional day", "\"2024-02-29\"", "2024-02-29"},
    {"optional day", "true", "!type k"},

    {"record", nullptr, "!type k"},
    {"record", "null", "!type k"},
    {"record", "{}", "user "},
    {"record", "{\"id\": \"u1\"}", "user u1"},
    {"record", "\"u1\"", "!type k"},
    {"record", "[]", "!type k"},
    {"record", "{\"id\": 1}", "!type k.id"},
    {"optional record", nullptr, "none"},
    {"optional record", "null", "none"},
    {"optional record", "{\"id\": \"u1\"}", "user u1"},
    {"optional record", "\"u1\"", "!type k"},
    {"optional record", "{\"avatar_url\": 1}", "!type k.avatar_url"},

    {"list", nullptr, "[]"},
    {"list", "null", "[]"},
    {"list", "[]", "[]"},
    {"list", "[{\"id\": \"a\"}, {\"id\": \"b\"}]", "[a,b]"},
    {"list", "{}", "!type k"},
    {"list", "\"a\"", "!type k"},
    {"list", "[null]", "!type k[0]"},
    {"list", "[{}, 1]", "!type k[1]"},
    {"list", "[{}, {\"email\": true}]", "!type k[1].email"},
    {"optional list", nullptr, "none"},
    {"optional list", "[]", "[]"},
    {"optional list", "[[]]", "!type k[0]"},

    {"texts", nullptr, "[]"},
    {"texts", "null", "[]"},
    {"texts", "[\"a\", \"\"]", "[a,]"},
    {"texts", "{}", "!type k"},
    {"texts", "[1]", "!type k[0]"},
    {"texts", "[\"a\", null]", "!type k[1]"},
    {"optional texts", nullptr, "none"},
    {"optional texts", "[]", "[]"},
    {"optional texts", "\"a\"", "!type k"},

    {"raw list", nullptr, "[]"},
    {"raw list", "[{\"a\": [1, {}]}]", "[{\"a\":[1,{}]}]"},
    {"raw list", "[\"x\"]", "!type k[0]"},
    {"raw list", "{}", "!type k"},
    {"optional raw", nullptr, "none"},
    {"optional raw", "null", "none"},
    {"optional raw", "{\"id\": 5, \"zz\": null}", "[{\"id\":5,\"zz\":null}]"},
    {"optional raw", "[]", "!type k"},
    {"optional raw", "\"x\"", "!type k"},

    {"any", nullptr, "none"},
    {"any", "null", "none"},
    {"any", "{\"a\": 1}", "[{\"a\":1}]"},
    {"any", "[1]", "[[1]]"},
    {"any", "\"x\"", "[\"x\"]"},
    {"any", "2.5", "[2.5]"},
    {"any", "false", "[false]"},
};

} // namespace

TEST(Reader, EveryKindByItsRules)
{
    for (const KindCase& c : kindCases) {
        // The null check is needed, since appending a null char pointer to a std::string is
        // undefined.
        SCOPED_TRACE(std::string(c.kind) + " <- " + (c.value ? c.value : "(absent)"));
        // The row's text is pasted into an object before parsing: 2.9 becomes {"k": 2.9}. A null
        // pointer gives an object without the key, which is a different case from the text null.
        const Reader r(c.value ? json((std::string("{\"k\": ") + c.value + "}").c_str()) : QJsonObject());
        const QString expect = QString::fromUtf8(c.expect);
        // The read is wrapped in a lambda so that it runs, and may throw, inside throwsAt or the
        // try block and not here.
        const auto read = [&] { return kinds.at(c.kind)(r); };
        // Dropping the six characters of the prefix leaves the path, so "!type k[1].email" expects
        // a type error at k[1].email.
        if (expect.startsWith(u"!type ")) {
            EXPECT_TRUE(throwsAt(read, expect.mid(6), RecordError::Kind::Type, true));
        } else if (expect.startsWith(u"!format ")) {
            EXPECT_TRUE(throwsAt(read, expect.mid(8), RecordError::Kind::Format, true));
        } else {
            // Catching here turns an unexpected exception into a failure of this row. Uncaught, it
            // would end the test and leave the rows after it unchecked.
            try {
                EXPECT_EQ(read().toStdString(), c.expect);
            } catch (const std::exception& e) {
                ADD_FAILURE() << "threw " << e.what();
            }
        }
    }
}

// A whole reply comes in three shapes: many takes a bare array, one takes an object, and paged
// takes an object with the array under "results". many and paged also accept the reading function
// as an argument, which then settles the record type.
TEST(Replies, ShapesOfAWholeReply)
{
    const auto ids = [](const QList<UserBrief>& l) { return show(l).toStdString(); };
    EXPECT_EQ(ids(many<UserBrief>(jsonValue("[]"))), "[]");
    EXPECT_EQ(ids(many<UserBrief>(jsonValue("[{\"id\": \"a\"}, {\"id\": \"b\"}]"))), "[a,b]");
    EXPECT_EQ(ids(many(jsonValue("[{\"id\": \"a\"}]"), &UserBrief::fromJson)), "[a]");
    EXPECT_EQ(one<UserBrief>(jsonValue("{\"id\": \"a\"}")).id, "a");
    // Other members of a page are never looked at.
    EXPECT_EQ(ids(paged<UserBrief>(jsonValue("{\"count\": \"x\", \"next\": 5, \"results\": [{\"id\": \"a\"}]}"))),
              "[a]");
    // An empty page is valid, whereas a page whose results are missing or null is refused below.
    EXPECT_EQ(ids(paged(jsonValue("{\"results\": []}"), &UserBrief::fromJson)), "[]");

    // An empty path means that the reply itself has the wrong shape. Otherwise the path starts at
    // the reply, with [1].id for a bare array and results[0].id for a page. Null results are an
    // error, although a list field inside a record reads null as empty.
    const struct {
        const char* reader;
        const char* reply;
        const char* path;
    } bad[] = {
        {"many", "{}", ""},
        {"many", "{\"results\": []}", ""},
        {"many", "null", ""},
        {"many", "[{}, 1]", "[1]"},
        {"many", "[{}, {\"id\": 5}]", "[1].id"},
        {"one", "[]", ""},
        {"one", "\"x\"", ""},
        {"one", "{\"full_name\": []}", "full_name"},
        {"paged", "[]", ""},
        {"paged", "{}", "results"},
        {"paged", "{\"results\": null}", "results"},
        {"paged", "{\"results\": {}}", "results"},
        {"paged", "{\"results\": [null]}", "results[0]"},
        {"paged", "{\"results\": [{\"id\": 5}]}", "results[0].id"},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(std::string(c.reader) + " " + c.reply);
        const QJsonValue reply = jsonValue(c.reply);
        const std::string reader = c.reader;
        EXPECT_TRUE(throwsAt(
            [&] {
                // The records read are discarded, as just the exception counts. A name other than
                // "many" or "one" ends up in paged, so a misspelt row would quietly test that
                // reader.
                if (reader == "many")
                    many<UserBrief>(reply);
                else if (reader == "one")
                    one<UserBrief>(reply);
                else
                    paged<UserBrief>(reply);
            },
            QString::fromUtf8(c.path), RecordError::Kind::Type, true));
    }
}

// The text of a record error gives the key and what was expected there, but must not contain the
// value that was received.
TEST(RecordError, NamesThePathAndNeverTheValue)
{
    try {
        // The email and the time are valid, so the number under "phone" is the one thing that can
        // fail.
        Me::fromJson(json(R"({"email": "a@b.example", "phone": 98765432101, "created_at": "2024-03-05"})"));
        // FAIL records the failure and returns from the test, so the second half does not run if
        // nothing is thrown here.
        FAIL() << "nothing thrown";
    } catch (const RecordError& e) {
        EXPECT_STREQ(e.what(), "type error at phone: expected text");
    }
    try {
        // This time the value has the right JSON type but is no date. The digits inside it serve
        // as a marker to search the message for.
        Me::fromJson(json(R"({"created_at": "on 98765432101 day"})"));
        FAIL() << "nothing thrown";
    } catch (const RecordError& e) {
        EXPECT_EQ(e.kind(), RecordError::Kind::Format);
        // find gives npos when the digits do not occur, which is wanted here. The next check turns
        // this round for the key, which the message has to contain.
        EXPECT_EQ(std::string(e.what()).find("98765432101"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("created_at"), std::string::npos) << e.what();
    }
}
