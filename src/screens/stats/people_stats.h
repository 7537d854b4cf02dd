#pragma once
// Everyone's numbers for the chosen period, for the owner. Narrow: the period switch over the
// narrow body. Wide: a table whose rows open a person's numbers as a route. Full width: the
// table beside a pane with the open person's numbers (the chosen one while they have a row,
// else the first row's).
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

#include "api/models/search.h"
#include "platform/state/state.h"

namespace platform::state {
class ConsumerRef;
}
namespace kit {
class Detail;
class LoadedBase;
class Opener;
class SegBase;
class SplitView;
} // namespace kit
namespace scaffold {
class Screen;
} // namespace scaffold

namespace screens::stats {

// The person whose numbers fill the pane on a full-width window; none at first.
extern const platform::state::NotifierProvider<platform::state::StateNotifier<std::optional<QString>>> _openPerson;

class PeopleStatsScreen : public QWidget {
    Q_OBJECT
public:
    explicit PeopleStatsScreen(QWidget* parent = nullptr);
    ~PeopleStatsScreen() override;

    enum class Form { narrow, wide, full };
    Form form() const { return _form; }
    // Who fills the pane now; none outside a full-width window.
    const std::optional<QString>& openPerson() const { return _open; }
    kit::LoadedBase* loaded() const { return _loaded; }
    kit::Opener* opener() const { return _opener; }
    kit::SplitView* split() const { return _split; }

    // The wide table of a loaded value, the open person's row marked.
    QWidget* table(const api::models::PeopleStats& stats);

private:
    void rebuild();
    void buildScreen(Form form);
    void showDetail();

    std::unique_ptr<platform::state::ConsumerRef> _ref;
    QPointer<scaffold::Screen> _screen;
    Form _form = Form::narrow;
    QString _myId;
    QString _periodNow;
    std::optional<QString> _open;
    std::optional<QString> _shownDetail;
    bool _detailBuilt = false;
    kit::LoadedBase* _loaded = nullptr;
    kit::SegBase* _seg = nullptr;
    kit::Opener* _opener = nullptr;
    kit::SplitView* _split = nullptr;
};

} // namespace screens::stats
