#pragma once
// The panels of the home dashboard. Those given the work record are built anew with each
// value; the others read their own providers and hide until they have something to show.
#include <QPointer>
#include <QWidget>

#include <memory>

#include "api/models/tasks.h"
#include "kit/loaded.h"

namespace kit {
class Col;
class LoadedBase;
} // namespace kit
namespace platform::state {
class ConsumerRef;
}

namespace screens::home {

// My own tasks: the member's next job, tiles, "Today" and "Not started", or the owner's one
// ranked list; then on hold, waiting for check and the completed link.
QWidget* myTasks(const api::models::MyWork& work, bool owner, bool wide);
// The next-job card of one task.
QWidget* nextJob(const api::models::TaskCard& task);
// The three counters: late, for today, not started.
QWidget* tiles3(qint64 late, qint64 today, qint64 notStarted);
// Tasks the user gave that wait, were declined or are open; null when there is nothing.
QWidget* tasksYouGavePanel(const api::models::MyWork& work);

// A panel that reads providers of its own and rebuilds with them.
class Panel : public QWidget {
    Q_OBJECT
public:
    explicit Panel(QWidget* parent = nullptr);
    ~Panel() override;

protected:
    // Watches through ref() and gives the panel's content; null hides the panel.
    virtual QWidget* build() = 0;
    platform::state::ConsumerRef& ref() { return *_ref; }
    // Call once the subclass is complete.
    void start();

private:
    void rebuild();
    std::unique_ptr<platform::state::ConsumerRef> _ref;
    kit::Col* _col;
    QPointer<QWidget> _content;
};

// The owner's "Waiting for you": steps, tasks, purchase requests, expenses, declined tasks,
// people asking to join.
class WaitingForYou : public Panel {
    Q_OBJECT
public:
    explicit WaitingForYou(api::models::MyWork work, QWidget* parent = nullptr);

protected:
    QWidget* build() override;

private:
    api::models::MyWork _work;
};

// Everyone's open tasks, grouped.
class EveryonesTasks : public Panel {
    Q_OBJECT
public:
    explicit EveryonesTasks(QWidget* parent = nullptr);
    ~EveryonesTasks() override;

protected:
    QWidget* build() override;

private:
    kit::Loaded<QList<api::models::TaskCard>>* _loaded = nullptr;
    QString _path;
};

// The first six running projects.
class Projects : public Panel {
    Q_OBJECT
public:
    explicit Projects(QWidget* parent = nullptr);

protected:
    QWidget* build() override;
};

// How each member stands today.
class TeamToday : public Panel {
    Q_OBJECT
public:
    explicit TeamToday(QWidget* parent = nullptr);

protected:
    QWidget* build() override;
};

} // namespace screens::home
