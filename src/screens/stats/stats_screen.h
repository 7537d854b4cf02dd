#pragma once
// One person's numbers for the chosen period: tasks finished and how many on time, what is
// open right now, the person's projects and expenses. Without a person, the signed-in user's
// own ("/stats/me"); with one, that person's ("/stats/person/<id>"). A narrow window, a
// slide-over or a dialog shows the period switch over one column; a detail pane beside
// everyone's numbers leaves the switch to the page around it; a wide page sets the blocks out
// in three columns.
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

#include "api/models/search.h"

namespace platform::state {
class ConsumerRef;
}
namespace kit {
class LoadedBase;
class SegBase;
} // namespace kit
namespace scaffold {
class Screen;
} // namespace scaffold

namespace screens::stats {

class StatsScreen : public QWidget {
    Q_OBJECT
public:
    // person: the person's user id; none for the signed-in user's own numbers
    explicit StatsScreen(std::optional<QString> person, QWidget* parent = nullptr);
    ~StatsScreen() override;

    const std::optional<QString>& person() const { return _person; }

    enum class Place { narrow, pane, wide };
    Place place() const { return _place; }
    QString title() const { return _title; }
    kit::LoadedBase* loaded() const { return _loaded; }
    kit::SegBase* periodSwitch() const { return _seg; }

    // The five blocks: in one column, or `across` in three.
    QWidget* numbers(const api::models::PersonStats& stats, bool own, bool across);

protected:
    void showEvent(QShowEvent* event) override;

private:
    Place placeNow() const;
    void rebuild();
    void buildScreen(Place place, const QString& title, bool own);
    void retry();

    std::optional<QString> _person;
    std::unique_ptr<platform::state::ConsumerRef> _ref;
    QPointer<scaffold::Screen> _screen;
    Place _place = Place::narrow;
    QString _title;
    bool _own = true;
    QString _periodNow;
    bool _viaPerson = false;
    kit::LoadedBase* _loaded = nullptr;
    kit::SegBase* _seg = nullptr;
    QMetaObject::Connection _scopeLink;
};

} // namespace screens::stats
