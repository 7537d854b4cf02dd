/*
 * Builds the error's text from its kind, path and expected word, and rebuilds it when within
 * lengthens the path, so what() only hands out a stored buffer.
 */
#include "api/models/record_error.h"

namespace api::models {

namespace {

QByteArray describe(RecordError::Kind kind, const QString& path, const char* expected)
{
    QByteArray s = kind == RecordError::Kind::Type ? "type error" : "format error";
    if (!path.isEmpty())
        s += " at " + path.toUtf8();
    s += ": expected ";
    s += expected;
    return s;
}

} // namespace

// describe gets the members because path has already been moved from; they are declared before
// _what and so are set first.
RecordError::RecordError(Kind kind, QString path, const char* expected)
    : _kind(kind), _path(std::move(path)), _expected(expected), _what(describe(_kind, _path, _expected))
{}

const char* RecordError::what() const noexcept { return _what.constData(); }

void RecordError::within(QAnyStringView key, qsizetype index)
{
    QString head = key.toString();
    if (index >= 0)
        head += u'[' + QString::number(index) + u']';
    // A path that starts with an index joins without a dot: "[1].id" under "files" becomes
    // "files[1].id", but "id" under "file" becomes "file.id".
    if (!_path.isEmpty() && !_path.startsWith(u'['))
        head += u'.';
    _path = head + _path;
    _what = describe(_kind, _path, _expected);
}

} // namespace api::models
