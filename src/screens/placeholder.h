#pragma once
// What a screen shows until its own work is built: its title and the values it was opened
// with, as a plain page. Values come from locations, so they are shown as plain text.
#include <QList>
#include <QSet>
#include <QString>
#include <optional>
#include <utility>

class QWidget;

namespace placeholder {

// The text of a value: itself, or "none" when absent.
QString text(const std::optional<QString>& value);
QString text(bool value);
// Sorted and joined with ", "; "none" when empty.
QString text(const QSet<QString>& values);

// Names the screen (its objectName) and fills it with a Screen scaffold: the title (in the
// frame's top bar on a wide window, in the page on the phone) and one "name: value" line per
// value.
void build(QWidget* screen, const QString& name, const QString& title,
           const QList<std::pair<QString, QString>>& values = {});

// The same as a plain page without scaffold, for the screens before the application proper
// (starting, offline, sign-in, join, reset, waiting), which stand outside the shell and frame.
void buildGate(QWidget* screen, const QString& name, const QString& title,
               const QList<std::pair<QString, QString>>& values = {});

} // namespace placeholder
