// The organisation's step templates at "/standard-steps": listed by track, added, changed and
// removed. The server decides who may; a refusal shows its message.
#include "screens/plan.h"

#include <QPointer>
#include <QVBoxLayout>

#include "core/api.h"
#include "core/session.h"
#include "data/doing.h"
#include "data/reads/org.h"
#include "data/writes/steps.h"
#include "platform/state/state.h"
#include "screens/plan/rules.h"
#include "pieces/ask_form.h"
#include "scaffold/avatar.h"
#include "kit/cols.h"
#include "kit/base.h"
#include "kit/buttons.h"
#include "kit/toast.h"
#include "kit/cards.h"
#include "kit/chips.h"
#include "api/models/projects.h"
#include "kit/loaded.h"
#include "scaffold/rebuilding.h"
#include "scaffold/screen.h"
#include "kit/sheets.h"
#include "kit/wide.h"
#include "kit/wide_layout.h"
#include "kit/foundation/icons.h"

namespace screens::plan {

using core::Api;
using core::orgIdProvider;
namespace Doing = data::Doing;
namespace writes = data::writes;
using data::reads::stepTemplateProvider;
using namespace kit;
using namespace kit::foundation;
using scaffold::FootBar;
using scaffold::NewButton;
using scaffold::Screen;

using api::models::StepTemplate;

namespace {

// The common group also takes tracks that are none of the three words.
bool inGroup(const QString& track, const QString& group)
{
    if (group == QLatin1String("common"))
        return track != QLatin1String("hardware") && track != QLatin1String("software");
    // Together with the catch-all above, this puts each template in exactly one of the three wide
    // columns.
    return track == group;
}

// nameTrack is true on the phone, where one list mixes the tracks, and false in the wide columns,
// whose titles already name the track. A hardware check step reads "Hardware · check" in the first
// case and "Check step" in the second; a template of any other kind in a wide column gets an empty
// line.
QString secondLine(const StepTemplate& t, bool nameTrack)
{
    QStringList parts;
    if (nameTrack)
        parts << plan::trackLabel(t.track);
    if (t.kind == QLatin1String("check"))
        parts << (nameTrack ? QStringLiteral("check") : QStringLiteral("Check step"));
    else if (t.kind == QLatin1String("client"))
        parts << (nameTrack ? QStringLiteral("client signs") : QStringLiteral("The client signs"));
    else if (t.kind == QLatin1String("close"))
        parts << (nameTrack ? QStringLiteral("always last") : QStringLiteral("Always the last step"));
    return parts.join(QStringLiteral(" · "));
}

// Holds a phone list and a wide three-column view of the same templates. rebuild() hands both the
// same watched value, and their builders turn it into rows; a tap on a row leads to open(), the
// add buttons to add(). After a successful write each of them reports "org" through Doing::changed
// instead of editing the lists here.
class StepsPage : public QWidget {
public:
    explicit StepsPage(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("standardSteps.page"));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        // _ref is still null at this point. The lambda reads it when the retry is pressed, by
        // which time the constructor has set it.
        auto onRetry = [this] { _ref->invalidate(stepTemplateProvider); };
        _phone = new Loaded<QList<StepTemplate>>(
            {.builder = [this](const auto& l) { return phoneList(l); }, .onRetry = onRetry});
        _wide = new Loaded<QList<StepTemplate>>(
            {.builder = [this](const auto& l) { return wideCols(l); }, .onRetry = onRetry});
        auto* addButton =
            new VeButton({.label = QStringLiteral("Add a step"), .kind = Btn::outline, .icon = Icon::add});
        addButton->setObjectName(QStringLiteral("standardSteps.add"));
        addButton->setOnPressed([this] { kit::attempt(this, [this] { return add(); }); });
        // The phone adds from its foot bar; wide windows from the top bar's new button.
        auto* foot = new FootBar({.buttons = {addButton}});
        kit::followWide(foot, [foot](bool wide) { foot->setVisible(!wide); });
        // The top bar's new button is built from these fields; its floating twin stays hidden.
        auto* newButton = new NewButton({.onPressed = [this] { kit::attempt(this, [this] { return add(); }); },
                                         .label = QStringLiteral("Add a step")});
        column->addWidget(new Screen({.title = QStringLiteral("Standard steps"),
                                      .children = {_phone},
                                      .wideBody = new WidePage({.children = {_wide}, .gap = 18}),
                                      .footer = foot,
                                      .newButton = newButton}));
        // An explicit hide() is remembered by Qt, so the button does not reappear when its parent
        // is shown.
        newButton->hide();
        _ref = scaffold::link(this, [this] { rebuild(); });
        // rebuild() and the coroutines dereference _ref without a test, so a page without the
        // state container must stop here.
        if (!_ref)
            throw std::logic_error("StandardStepsScreen needs the state container");
        // The first fill is done by hand; later ones come through the callback given to link().
        rebuild();
    }

private:
    void rebuild()
    {
        // The returned id is not used. The call is made for the watch itself, while add() and
        // open() read the id when they need it.
        _ref->watch(orgIdProvider);
        const auto value = _ref->watch(stepTemplateProvider);
        _phone->setValue(value);
        _wide->setValue(value);
    }

    // list must be the whole template list, not the rows of one group, because the number in the
    // title is the place in that whole list. If the first and fourth templates are hardware, the
    // hardware column shows "1." and "4.".
    QWidget* row(const QList<StepTemplate>& list, const StepTemplate& t, bool nameTrack = true)
    {
        int number = 0;
        // Stops at the first match, since number is then no longer 0. A template that is not in
        // the list would be numbered 0.
        for (int i = 0; i < list.size() && !number; ++i)
            if (list[i].id == t.id)
                number = i + 1;
        QWidget* chip = nullptr;
        if (!t.defaultOn)
            chip = new VeChip({.text = QStringLiteral("Off by default"), .tone = QStringLiteral("grey")});
        // onTap keeps its own copy of t, because the list behind the reference may have been
        // replaced by the time the row is tapped.
        auto* r = new VeRow({.title = QString::number(number) + ". " + t.name,
                             .subtitle = secondLine(t, nameTrack),
                             .trailing = chip,
                             .onTap = [this, t] { kit::attempt(this, [this, t] { return open(t); }); },
                             .chevron = true});
        r->setObjectName("standardSteps.row:" + t.id);
        return r;
    }

    QWidget* phoneList(const QList<StepTemplate>& list)
    {
        auto* card = new ListCard;
        for (const StepTemplate& t : list)
            card->add(row(list, t));
        return card;
    }

    QWidget* wideCols(const QList<StepTemplate>& list)
    {
        // The lambda captures by reference, which holds because it is called just below, before
        // list goes out of scope.
        auto group = [&](const QString& title, const QString& track) -> QWidget* {
            auto* col = new Col({.gap = 10});
            QList<QWidget*> rows;
            for (const StepTemplate& t : list)
                if (inGroup(t.track, track))
                    rows << row(list, t, false);
            // An empty group gives a bare column without title or card, so its place among the
            // three specs is still filled.
            if (rows.isEmpty())
                return col;
            col->add(new SectionTitle({.title = title}));
            col->add(new ListCard({.children = rows}));
            return col;
        };
        return new Cols({.specs = {{.children = {group("Hardware", "hardware")}, .gap = 22},
                                   {.children = {group("Software", "software")}, .gap = 22},
                                   {.children = {group("Together", "common")}, .gap = 22}},
                         .gap = 16,
                         .minFlexWidth = 230});
    }

    QCoro::Task<> add()
    {
        // The page can be destroyed while the form is open. The guarded pointer then turns null,
        // which a captured this would not.
        const QPointer<StepsPage> self(this);
        // The keys become the field names of the answers object, which goes to the server write as
        // it is apart from the trimmed name, so they must match the words used there.
        QList<pieces::Ask> fields{
            {.key = "name", .label = "Name of the step"},
            {.key = "track",
             .label = "Where",
             .kind = pieces::AskKind::choice,
             .initial = QString("common"),
             .choices = {{"hardware", "Hardware"}, {"software", "Software"}, {"common", "Together"}}},
            {.key = "needs_check",
             .label = "The checker must approve it",
             .kind = pieces::AskKind::toggle,
             .initial = false},
            {.key = "default_on",
             .label = "Ticked when a project starts",
             .kind = pieces::AskKind::toggle,
             .initial = true}};
        pieces::Submit submit = [self](QJsonObject answers) -> QCoro::Task<> {
            if (!self)
                co_return;
            // "  Test the board " is sent as "Test the board".
            answers.insert("name", answers.value("name").toString().trimmed());
            // The shared pointer is held in this coroutine, so the Api object outlives the request
            // even if the page goes away meanwhile.
            const std::shared_ptr<Api> api = Doing::api(*self->_ref);
            co_await writes::steps::add(api, self->_ref->read(orgIdProvider), answers);
            // The page is tested again because it may have closed during the request; the write is
            // done by then and only the report is skipped. If the write throws, this line is not
            // reached and nothing is reported as changed.
            if (self)
                Doing::changed(*self->_ref, {QStringLiteral("org")});
        };
        co_await pieces::askForm(self, "Add the step", std::move(fields), std::move(submit), "Add a standard step");
    }

    // t is taken by value so that the coroutine owns it across its waits, whatever happens to the
    // row that started it.
    QCoro::Task<> open(StepTemplate t)
    {
        const QPointer<StepsPage> self(this);
        // Closing and client steps cannot be removed, and for the same two kinds the form below
        // leaves out the approval toggle.
        const bool removable = t.kind != QLatin1String("close") && t.kind != QLatin1String("client");
        QList<sheets::Choice<QString>> choices{{.value = "edit",
                                                .label = "Rename, or change how it starts",
                                                .leading = new IconTile({.icon = Icon::edit})}};
        if (removable)
            choices.append({.value = "remove",
                            .label = "Remove from the standard steps",
                            .leading = new IconTile({.icon = Icon::delete_, .tone = QStringLiteral("red")})});
        const std::optional<QString> picked = co_await sheets::pickOne<QString>(self, std::move(choices), t.name);
        // picked is empty when the sheet was closed without a choice.
        if (!self || !picked)
            co_return;
        // Read once after the choice and captured below, so the write goes to the organisation
        // that was current at this moment even if the form stays open for a while.
        const QString org = self->_ref->read(orgIdProvider);
        if (*picked == QLatin1String("remove")) {
            kit::Action remove = [self, org, id = t.id]() -> QCoro::Task<> {
                const std::shared_ptr<Api> api = Doing::api(*self->_ref);
                co_await writes::steps::remove(api, org, id);
                if (self)
                    Doing::changed(*self->_ref, {QStringLiteral("org")});
            };
            co_await kit::attempt(self, std::move(remove), "Removed");
            co_return;
        }
        // The fields depend on the kind: a closing step offers its name alone, a client step its
        // name and the default toggle, and the other kinds all three.
        QList<pieces::Ask> fields{{.key = "name", .label = "Name of the step", .initial = t.name}};
        if (removable)
            fields.append({.key = "needs_check",
                           .label = "The checker must approve it",
                           .kind = pieces::AskKind::toggle,
                           .initial = t.needsCheck});
        if (t.kind != QLatin1String("close"))
            fields.append({.key = "default_on",
                           .label = "Ticked when a project starts",
                           .kind = pieces::AskKind::toggle,
                           .initial = t.defaultOn});
        // The id is all that is kept of the template, since the new values come from the form. As
        // in add(), the page is tested before the write and again after it.
        pieces::Submit submit = [self, org, id = t.id](QJsonObject answers) -> QCoro::Task<> {
            if (!self)
                co_return;
            const std::shared_ptr<Api> api = Doing::api(*self->_ref);
            co_await writes::steps::change(api, org, id, answers);
            if (self)
                Doing::changed(*self->_ref, {QStringLiteral("org")});
        };
        co_await pieces::askForm(self, "Save", std::move(fields), std::move(submit), "Change the step");
    }

    Loaded<QList<StepTemplate>>* _phone;
    Loaded<QList<StepTemplate>>* _wide;
    // Set near the end of the constructor and kept for the life of the page; the coroutines reach
    // it through their guarded pointer.
    std::unique_ptr<platform::state::ConsumerRef> _ref;
};

} // namespace

// A thin shell without margins around StepsPage, which stays private to this source.
StandardStepsScreen::StandardStepsScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("StandardStepsScreen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new StepsPage(this));
}

} // namespace screens::plan
