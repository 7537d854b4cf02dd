#pragma once
// What a screen that rebuilds itself from the state container needs around it: a bare column
// it fills, the link that calls its rebuild on every change it watched and when the window
// turns wide or narrow.
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

namespace platform::state {
class ConsumerRef;
}

namespace scaffold {

// The one way a widget reaches the state container: calls `onChange` whenever something it
// watched changes, while `owner` lives; null where there is no state container (a widget shown
// on its own).
std::unique_ptr<platform::state::ConsumerRef> link(QObject* owner, std::function<void()> onChange);

// A link of its own, for work that may outlive the widget that started it (a download, a change
// announced after the screen went); null where there is no state container.
std::shared_ptr<platform::state::ConsumerRef> detached();

// Names `owner`, gives it a bare column and links `rebuild` (null without a state container).
// The caller stores the link and then runs its first rebuild.
std::unique_ptr<platform::state::ConsumerRef> rebuilding(QWidget* owner, const QString& name,
                                                         std::function<void()> rebuild);

// Also calls `rebuild` when the window reaches or leaves its full width.
void followFull(QWidget* owner, std::function<void()> rebuild);

} // namespace scaffold
  // namespace scaffold
