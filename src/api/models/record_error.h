#pragma once
// The one error of the record layer: a reply of the wrong shape. It is not an ApiError and
// carries nothing meant for the user. Its text names the key path and the expected kind, never
// the offending value: records hold names, e-mail addresses and phone numbers, and error texts
// end up in logs.
#include <QByteArray>
#include <QString>
#include <QAnyStringView>
#include <exception>

namespace api::models {

using Int = qint64;

class RecordError final : public std::exception {
public:
    // Type: a value of the wrong JSON type (or a missing required one).
    // Format: a time or day text that is not ISO 8601 or names no real moment.
    enum class Kind { Type, Format };

    RecordError(Kind kind, QString path, const char* expected);

    Kind kind() const noexcept { return _kind; }
    // Where the failure sits, from the reply down: "attachments[1].file.uploaded_by",
    // "[3].id" for an element of a bare array; empty when no key is known.
    const QString& path() const noexcept { return _path; }
    // The kind that was expected: "text", "integer", "object", "ISO 8601 time", ...
    const char* expected() const noexcept { return _expected; }
    const char* what() const noexcept override;

    // Puts a key (and an element index, when >= 0) in front of the path while the error
    // travels up through the records that hold the failing one.
    void within(QAnyStringView key, qsizetype index = -1);
    // Puts only an element index in front of the path (an element of a bare array).
    void atIndex(qsizetype index) { within(QAnyStringView(), index); }

private:
    Kind _kind;
    QString _path;
    const char* _expected;
    QByteArray _what;
};

} // namespace api::models
