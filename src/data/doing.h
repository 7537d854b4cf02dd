#pragma once
// What screens that change something use: the one Api, the announcement of a change, and what
// a write takes from the container before its first wait.
//
//   Doing::Taken doing = Doing::take(*_ref);
//   kit::Action save = [doing, id] { return saveIt(doing, id); };  // may outlive the screen
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace core {
class Api;
}
namespace platform::state {
class ConsumerRef;
class Ref;
} // namespace platform::state

namespace data::Doing {

// The one Api, read without watching it: using it never rebuilds the component.
std::shared_ptr<core::Api> api(const platform::state::ConsumerRef& ref);
std::shared_ptr<core::Api> api(const platform::state::Ref& ref);
// Announces topics to the sync hub after a successful change; every open view that follows
// one of them fetches again when the hub's gathering window ends. Never fails.
void changed(const platform::state::ConsumerRef& ref, const QStringList& topics) noexcept;
void changed(const platform::state::Ref& ref, const QStringList& topics) noexcept;

// What a write takes from the container before its first wait, so that a write whose screen
// goes meanwhile still sends, announces and moves its list. Copied into the coroutines that
// use it; holds no link to the container itself.
struct Taken {
    std::shared_ptr<core::Api> api;                          // null: every request fails
    std::function<void(const QStringList& topics)> announce; // the sync hub's changed()
    // Moves an area's list to where a record now stands (its id, then a task's state or a
    // request's stage); empty where nothing follows.
    std::function<void(const QString& id, const QString& where)> follow;

    // Announces `topics` when there is a hub; a failure is logged, never thrown.
    void changed(const QStringList& topics) const noexcept;
};

// The Api and the sync hub of `ref`'s container, without a follow.
Taken take(const platform::state::ConsumerRef& ref);

} // namespace data::Doing
