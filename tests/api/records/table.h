#pragma once
// Table helpers for record tests: each record type is described once by its minimal valid JSON
// (exactly its required keys) and the list of keys it reads, and `expectShape` checks every
// key of it against the reading rules.
#include "api/models/reader.h"
#include "api/models/record_error.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>

#include <functional>
#include <string>

namespace recordtest {

using api::models::RecordError;

// Valid values for required parts.
inline QJsonValue instant() { return QStringLiteral("2024-03-05T10:00:00Z"); }
inline QJsonValue day() { return QStringLiteral("2024-03-05"); }
inline QJsonObject user() { return QJsonObject(); }
// The smallest StoredFile that reads.
inline QJsonObject file() { return {{"uploaded_by", QJsonObject()}, {"created_at", instant()}}; }

// A JSON value or object written as JSON text, for readable test data; bad text fails the test.
inline QJsonValue jsonValue(const char* text)
{
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray("[") + text + "]", &err);
    EXPECT_EQ(err.error, QJsonParseError::NoError) << "bad test JSON: " << text;
    return doc.array().at(0);
}
inline QJsonObject json(const char* text) { return jsonValue(text).toObject(); }

// `o` with `key` set to `v` (or removed, when v is undefined).
inline QJsonObject with(QJsonObject o, const QString& key, const QJsonValue& v)
{
    if (v.isUndefined())
        o.remove(key);
    else
        o.insert(key, v);
    return o;
}
inline QJsonObject without(QJsonObject o, const QString& key)
{
    o.remove(key);
    return o;
}

// Whether `path` is at `key` or inside it ("key", "key[0]", "key.id").
inline bool pathAt(const QString& path, const QString& key)
{
    return path == key || path.startsWith(key + u'[') || path.startsWith(key + u'.');
}

// Runs `read` and expects a RecordError of `kind` at `key` or inside it; with exact = true
// the path must be `key` itself.
inline ::testing::AssertionResult throwsAt(const std::function<void()>& read, const QString& key,
                                           RecordError::Kind kind = RecordError::Kind::Type, bool exact = false)
{
    try {
        read();
    } catch (const RecordError& e) {
        if (e.kind() != kind)
            return ::testing::AssertionFailure() << "wrong error kind: " << e.what();
        if (exact ? e.path() != key : !pathAt(e.path(), key))
            return ::testing::AssertionFailure()
                << "at " << e.path().toStdString() << ", expected " << key.toStdString();
        return ::testing::AssertionSuccess();
    } catch (const std::exception& e) {
        return ::testing::AssertionFailure() << "other exception: " << e.what();
    }
    return ::testing::AssertionFailure() << "nothing thrown, expected an error at " << key.toStdString();
}

inline ::testing::AssertionResult reads(const std::function<void()>& read)
{
    try {
        read();
    } catch (const std::exception& e) {
        return ::testing::AssertionFailure() << "threw: " << e.what();
    }
    return ::testing::AssertionSuccess();
}

struct Shape {
    std::string name;
    std::function<void(const QJsonObject&)> read;
    QJsonObject minimal; // exactly the required keys, each with a valid value
    QStringList keys;    // every key the type reads, except those of the "any value" kind
    QStringList anyKeys; // keys of the "any value" kind: nothing they hold fails the record
};

template<api::models::Record T>
Shape shape(std::string name, QJsonObject minimal, QStringList keys, QStringList anyKeys = {})
{
    return {std::move(name), [](const QJsonObject& o) { (void)T::fromJson(o); }, std::move(minimal), std::move(keys),
            std::move(anyKeys)};
}

// The minimal object reads, also with an unknown key; [1] under any listed key fails at that
// key (no kind accepts it); [1] under an "any value" key reads; removing or nulling each
// required key fails at it. As the minimal object holds only the required keys, every other
// key is shown to be optional by the first check.
inline void expectShape(const Shape& s)
{
    SCOPED_TRACE(s.name);
    const auto read = [&](const QJsonObject& o) { return [&, o] { s.read(o); }; };
    const QJsonValue poison = QJsonArray{1};

    EXPECT_TRUE(reads(read(s.minimal))) << "minimal object";
    EXPECT_TRUE(reads(read(with(s.minimal, "zz_unknown", QJsonArray{1, QJsonObject()})))) << "unknown key";
    for (const QString& key : s.keys)
        EXPECT_TRUE(throwsAt(read(with(s.minimal, key, poison)), key)) << "poisoned " << key.toStdString();
    for (const QString& key : s.anyKeys)
        EXPECT_TRUE(reads(read(with(s.minimal, key, poison)))) << "any value " << key.toStdString();
    for (const QString& key : s.minimal.keys()) {
        EXPECT_TRUE(s.keys.contains(key)) << "required key not in the key list: " << key.toStdString();
        EXPECT_TRUE(throwsAt(read(without(s.minimal, key)), key, RecordError::Kind::Type, true))
            << "removed " << key.toStdString();
        EXPECT_TRUE(throwsAt(read(with(s.minimal, key, QJsonValue::Null)), key, RecordError::Kind::Type, true))
            << "null " << key.toStdString();
    }
}

} // namespace recordtest
