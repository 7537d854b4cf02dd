#pragma once
// What the gallery's pages are built of: a page with its sections and captions, and a
// container over a loopback server for the pieces that fetch.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

#include "platform/state/state.h"

namespace gallery {

// A column of sections on the page colour.
QWidget* page(const QList<QWidget*>& parts, int gap = 24);
QWidget* section(const QString& title, const QList<QWidget*>& items, int gap = 10);
QWidget* caption(const QString& text);

// A container signed in to "o1" as "u1" (without tokens) over a server on 127.0.0.1 that
// answers every request with `body()` of `contentType`; `more` sets further providers. Kept
// for the whole run: it holds the live connection's objects, which must not outlive the
// application.
platform::state::Container* loopbackContainer(std::function<QByteArray()> body, QByteArray contentType,
                                              std::vector<platform::state::Override> more = {});

} // namespace gallery
