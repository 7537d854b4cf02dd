#pragma once
// Local files: the filters of the open-file pickers (pieces/file_picker.h), and opening a file the
// server keeps with the application the system picks for its type.
#include "api/models/common.h"
#include "core/api.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <stdexcept>

namespace platform::state {
class ConsumerRef;
}

namespace core {

namespace files {

// What the open-file dialog lets through: the label the user sees and its patterns, joined
// by ";" ("*.jpg;*.png").
struct FileFilter {
    QString label;
    QString patterns;
    bool operator==(const FileFilter&) const = default;
};

enum class MediaKind { image, video };

// Any file without extensions; else "Files (*.a,*.b)" with "*.a;*.b".
FileFilter filterFor(const std::optional<QStringList>& extensions);
FileFilter filterFor(MediaKind kind);
// The filter as the dialog takes it: the label, then the patterns in a group of their own,
// which the dialog reads and hides ("*.*" is "*" here, so names without a dot show too).
QString dialogFilter(const FileFilter& filter);

// Only server paths under "/api/" are fetched, so the token never goes elsewhere.
bool fetchable(const api::models::StoredFile& file);

// Downloads `file` through the Api of `ref` into a folder of the user's own inside the
// temporary folder, as "<first 8 of the id>-<name>" made safe, and hands it to its
// application (a file that runs code only after the question says so, see runsCode). A failed
// download is its ApiError; no application for it is an ApiError with status 0 naming the file
// as the server gave it. A copy is handed on only when written whole: a folder or a copy that
// cannot be written is an ApiError with status 0 that gives the reason ("There is no room left
// for a copy of this file."), and nothing of the copy stays.
QCoro::Task<> openStoredFile(const platform::state::ConsumerRef& ref, api::models::StoredFile file);

// The local name of a stored file's copy, at most `maxBytes` bytes long (the file system's
// limit on a name) with its extension kept.
QString localName(const api::models::StoredFile& file, int maxBytes = 255);
// `name` cut to at most `maxBytes` bytes of UTF-8, by whole characters, keeping its extension.
QString fitName(const QString& name, int maxBytes);
// True for a file that runs programs when the system opens it (.desktop, .sh, .exe, .js...).
bool runsCode(const QString& name);
// Asked before such a file is handed to the system; false leaves it unopened. Without one the
// file's folder is shown instead. The application installs the question.
using RunsCodeQuestion = std::function<QCoro::Task<bool>(QString name)>;
void setRunsCodeQuestion(RunsCodeQuestion question);
// True when the file at `path` decodes as a picture (its name is not looked at).
bool isPicture(const QString& path);
// Removes the copies older than a day from the folder of copies; never fails.
void removeOldCopies();
// `name` with each of \ / : * ? " < > | as "_"; "." and ".." (and nothing) become "_", "__".
QString safeName(const QString& name);
// The folder `name` in the temporary folder, made when missing, that only this user can use:
// on Linux it carries the user's id in its name, has owner-only permissions and must be a
// real folder of this user's. Throws std::runtime_error when it cannot be had.
QString privateTempFolder(const QString& name);
// `folder` + "/" + `name`, checked to lie directly inside `folder` (throws otherwise).
QString pathInside(const QString& folder, const QString& name);

} // namespace files

} // namespace core
