// The form at "/project/start": a client project, one from a quotation, or an internal one.
#include "screens/projects.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include "core/session.h"
#include "core/sync.h"
#include "data/doing.h"
#include "data/reads/org.h"
#include "data/reads/people.h"
#include "data/reads/quotations.h"
#include "data/writes/projects.h"
#include "platform/router/router.h"
#include "platform/state/state.h"
#include "screens/projects/start_rules.h"
#include "kit/theme.h"
#include "pieces/avatar.h"
#include "kit/foundation/keys.h"
#include "kit/cols.h"
#include "kit/foundation/text.h"
#include "kit/foundation/unsent.h"
#include "kit/inputs.h"
#include "kit/keep.h"
#include "kit/kit.h"
#include "api/models/buying.h"
#include "api/models/projects.h"
#include "kit/loaded.h"
#include "pieces/people_picker.h"
#include "pieces/rebuilding.h"
#include "pieces/screen.h"
#include "kit/wide.h"
#include "kit/wide_layout.h"

namespace screens::projects {

using namespace core;
using namespace kit;
using namespace data;
using namespace data::reads;
using namespace kit::foundation;
using namespace pieces;

using api::models::Membership;
using api::models::StepTemplate;

namespace {

const char* const kFootNote = "You can change the people and the plan after the project has started.";

// Gives an empty string both when there is no id and when no member has it, so a chosen person
// reads as blank while the member list is still empty.
QString nameOf(const std::optional<QString>& id, const QList<Membership>& members)
{
    if (!id)
        return {};
    for (const Membership& m : members)
        if (m.user.id == *id)
            return m.user.fullName;
    return {};
}

// Takes every item out of a layout, deleting the widgets except those to keep.
void clearLayout(QLayout* layout, const QList<QWidget*>& keep, QWidget* park)
{
    // takeAt hands each item over and closes the gap, so index 0 is the next one until the layout
    // is empty and it returns null.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // A kept widget sits levels below the item's widget, so ancestry is tested rather than
            // equality. One that the new content has already taken is no longer a descendant and
            // is left where it is.
            for (QWidget* k : keep)
                if (k && w->isAncestorOf(k)) {
                    k->hide();
                    // Moved to the parking parent before its old ancestor is deleted, because Qt
                    // destroys children together with their parent.
                    k->setParent(park);
                }
            w->hide();
            // Deletion waits for the event loop, since the widget may be the one whose handler led
            // here. Hiding it first keeps the old content from showing until then.
            w->deleteLater();
        }
        // The layout gave up the item with takeAt, so it is freed here. Deleting a widget's item
        // does not delete the widget.
        delete item;
    }
}

// Holds the form's whole state in _s. Taps and picker answers change _s and call schedule(), and
// rebuild() then makes the content anew from _s and the watched data. Only the two text fields,
// their controllers, the button and the screen frame outlive a rebuild. start() sends a copy of _s
// and either stores the error for the next rebuild or opens the new project.
class StartForm : public QWidget {
public:
    StartForm(std::optional<QString> quotation, bool internal, QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("startProject.form"));
        _s.quotation = std::move(quotation);
        _s.internal = internal;
        // What is typed counts in its fields; the choices count while they differ from the start.
        _draft = new unsent::Draft(this);
        // The copy is taken after the quotation and kind are set and before any choice is made, so
        // it stands for the untouched form. Ticks are compared as effective sets: with defaults A
        // and B, tapping A off and on again stores {A, B}, which equals the defaults and counts as
        // no change.
        _draft->setChoices([this, first = _s] {
            const QList<StepTemplate> templates = _templates.valueOr({});
            return _s.manager != first.manager || _s.helpers != first.helpers || _s.checker != first.checker
                || _s.poNotNeeded != first.poNotNeeded || _s.stepsNeeded != first.stepsNeeded
                || effectiveTicked(_s, templates) != effectiveTicked(first, templates);
        });
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);

        _nameText = new TextController({}, this);
        _clientText = new TextController({}, this);
        // Typing goes straight into _s without a rebuild, so startBody() can work from the state
        // alone. The prefill from a quotation goes through the same controllers.
        connect(_nameText, &TextController::changed, this, [this](const QString& t) { _s.name = t; });
        connect(_clientText, &TextController::changed, this, [this](const QString& t) { _s.client = t; });
        _name = new VeField({.label = QStringLiteral("Project name"), .controller = _nameText});
        _name->setObjectName(QStringLiteral("startProject.name"));
        _client = new VeField({.label = QStringLiteral("Client"), .controller = _clientText});
        _client->setObjectName(QStringLiteral("startProject.client"));

        _button = new ActionButton(
            {.label = internal ? QStringLiteral("Create the project") : QStringLiteral("Start the project")});
        _button->setObjectName(QStringLiteral("startProject.start"));
        kit::foundation::pressOnEnter(this, _button);
        _foot = new FootBar({.buttons = {_button}, .note = QString::fromUtf8(kFootNote)});
        // Both hosts stay for the life of the screen. A rebuild empties the two and fills just the
        // one that matches the current form.
        _phoneHost = new QWidget;
        _phoneHost->setObjectName(QStringLiteral("startProject.phone"));
        auto* pl = new QVBoxLayout(_phoneHost);
        pl->setContentsMargins(0, 0, 0, 0);
        _wideHost = new QWidget;
        _wideHost->setObjectName(QStringLiteral("startProject.wide"));
        auto* wl = new QVBoxLayout(_wideHost);
        wl->setContentsMargins(0, 0, 0, 0);
        auto* close =
            new BarButton({.icon = Icon::close, .tooltip = QStringLiteral("Close without saving"), .onTap = [this] {
                               wide::close(this);
                           }});
        close->setObjectName(QStringLiteral("startProject.close"));
        _screen =
            new Screen({.title = internal ? QStringLiteral("New internal project") : QStringLiteral("Start a project"),
                        .children = {_phoneHost},
                        .wideBody = new WidePage({.children = {_wideHost}, .gap = 22}),
                        .footer = _foot,
                        .leading = close});
        column->addWidget(_screen);

        // Watches are collected per callback: the rebuild must run inside it.
        _ref = scaffold::link(this, [this] { rebuild(); });
        // The rest of the class uses _ref without checking it, so a form without a container must
        // not come into being.
        if (!_ref)
            throw std::logic_error("StartProjectScreen needs the state container");
        // Colours and text styles are read while the widgets are made, so a new theme needs new
        // widgets.
        kit::onThemeChange(this, [this] { schedule(); });
        kit::followWide(this, [this](bool) { schedule(); });
        // The first build runs directly, so the form has its content as soon as it is constructed.
        rebuild();
    }

    // Asks for one rebuild after the current event. Further calls before it runs add nothing:
    // three changes in one handler give one rebuild that sees all three.
    void schedule()
    {
        if (_scheduled)
            return;
        _scheduled = true;
        // The delay lets a row's own tap handler return before that row is replaced. With the form
        // as context object, the timer is dropped if the form is destroyed first.
        QTimer::singleShot(0, this, [this] {
            // Cleared before the rebuild, so a change made during it can queue another one.
            _scheduled = false;
            rebuild();
        });
    }

private:
    // The message for one field from the last failed start, or nothing when there is no error.
    // start() resets the error, so messages do not outlast the next try.
    std::optional<QString> err(const QString& key) const { return _s.error ? _s.error->field(key) : std::nullopt; }

    // An invalid colour, the default, means the theme's muted one, read at the time of the call.
    QWidget* muted(const QString& text, int size = 14, QColor colour = {})
    {
        const VeColors& c = VeContext::c(this);
        return new VText(
            {.text = text,
             .style = ts(this, {.size = qreal(size), .color = colour.isValid() ? ThemeColour(colour) : c.muted})});
    }

    // Makes a picker row whose tap calls the given member function. An error for errKey takes the
    // place of the note, so the row shows one or the other.
    PickerField* picker(const QString& name, const QString& label, const QString& value, bool placeholder,
                        const QString& note, const QString& errKey, void (StartForm::*pick)())
    {
        auto* f = new PickerField({.label = label,
                                   .value = value,
                                   .onTap = [this, pick] { (this->*pick)(); },
                                   .note = err(errKey).value_or(note),
                                   .placeholder = placeholder});
        f->setObjectName("startProject." + name);
        return f;
    }

    // Makes the content from the state in a fixed order: read the watched data, prefill, settle
    // the form, build the new parts, empty both hosts, then place the parts. It can run at any
    // time, so whatever must survive has to live in _s or in a long-lived widget.
    void rebuild()
    {
        keep::Place place(this);
        _myId = _ref->watch(myIdProvider);
        _members = _ref->watch(membersProvider).valueOr({});
        // Kept with its loading or failed state, unlike the members, because the steps section and
        // the start button need to tell "not loaded" from an empty list.
        _templates = _ref->watch(stepTemplateProvider);
        std::optional<api::models::QuotationDetail> quotation;
        // Until the quotation has a value the form shows without its box and prefill. A later
        // rebuild adds them.
        if (_s.quotation)
            if (auto q = _ref->watch(quotationProvider(*_s.quotation)); q.hasValue())
                quotation = q.value();
        // Done once, on the first rebuild that has the quotation. Without the flag each later
        // rebuild would put the quotation's title and client back over what the user typed.
        if (quotation && !_s.filled) {
            _s.filled = true;
            _nameText->setText(quotation->title);
            _clientText->setText(quotation->client);
        }
        _screen->updateForm();
        // Read once after updateForm(), so the steps, the host and the foot note all follow the
        // same answer within this rebuild.
        const bool wide = _screen->form() == Screen::Form::wide;
        const bool internal = _s.internal;

        auto* left = new Col({.gap = 20});
        if (quotation) {
            auto* info = new InfoBox({.icon = Icon::description,
                                      .text = "From quotation Q-" + QString::number(quotation->number),
                                      .sub = quotation->title + QStringLiteral(" · ") + quotation->client,
                                      .tone = QStringLiteral("blue")});
            info->setObjectName(QStringLiteral("startProject.quotation"));
            left->add(info);
        }
        if (internal)
            left->add(muted(QStringLiteral("For work with no client: no PO, no money sheet.")));
        auto* fields = new Col({.gap = 16});
        // Set on every rebuild, also with no error, so that an old message is replaced once the
        // error is reset.
        _name->setError(err("name"));
        fields->add(_name);
        // Qt hides a widget when its parent changes, and clearLayout() hides a parked one, so a
        // reused field has to be shown again.
        _name->show();
        if (!internal) {
            _client->setError(err("client"));
            fields->add(_client);
            _client->show();
        }
        left->add(fields);

        // No manager is a valid choice for an internal project and a missing one for a client
        // project, hence the two texts for the same empty state.
        QString managerText;
        if (!_s.manager)
            managerText = internal ? QStringLiteral("Nobody: I run it") : QStringLiteral("Choose the manager");
        else
            managerText = nameOf(_s.manager, _members) + (*_s.manager == _myId ? QStringLiteral(" (me)") : QString());
        left->add(picker("manager", "Manager", managerText, !_s.manager,
                         internal ? "Optional. Without one, you run it." : "One person. Runs the project day to day.",
                         "manager_id", &StartForm::pickManager));
        left->add(
            picker("helpers", "Helpers",
                   people_picker::peopleText(_s.helpers, _members, _myId,
                                             internal ? QStringLiteral("None") : QStringLiteral("Choose at least one")),
                   _s.helpers.isEmpty(), internal ? "Optional." : "At least one. They stand in for the manager.",
                   "helper_ids", &StartForm::pickHelpers));
        // The checker approves check steps, so the row goes when the project has no steps. An
        // empty checker already means "Me (CEO)", which is why this row is never a placeholder.
        if (showsSteps(_s))
            left->add(picker("checker", "Checker",
                             _s.checker ? nameOf(_s.checker, _members) : QStringLiteral("Me (CEO)"), false,
                             "Approves the check steps. Cannot be the manager or a helper of this project.",
                             "checker_id", &StartForm::pickChecker));
        if (internal) {
            auto* sw = new SwitchRow({.label = QStringLiteral("Steps needed"),
                                      .subtitle = _s.stepsNeeded ? QStringLiteral("On: pick the steps of its plan")
                                                                 : QStringLiteral("Off: just tasks, no plan"),
                                      .value = _s.stepsNeeded,
                                      .onChanged = [this](bool on) {
                                          // Just the flag changes. The ticks stay in _s, so
                                          // switching the steps off and on again brings back the
                                          // earlier selection.
                                          _s.stepsNeeded = on;
                                          schedule();
                                      }});
            sw->setObjectName(QStringLiteral("startProject.stepsNeeded"));
            left->add(new ListCard({.children = {sw}}));
        } else {
            auto* sw = new SwitchRow(
                {.label = QStringLiteral("Client’s PO needed"),
                 .subtitle = _s.poNotNeeded
                     ? QStringLiteral("Off: no PO is expected and nobody is reminded")
                     : QStringLiteral("On: you are reminded every third working day until the client’s PO is entered"),
                 .value = !_s.poNotNeeded,
                 .onChanged = [this](bool on) {
                     // The switch says "needed" while the state stores "not needed", so the value
                     // is turned round here and where the switch is filled: on gives poNotNeeded =
                     // false.
                     _s.poNotNeeded = !on;
                     schedule();
                 }});
            sw->setObjectName(QStringLiteral("startProject.po"));
            left->add(new ListCard({.children = {sw}}));
        }
        // Null when the project has no steps. The wide form then gets a single column.
        QWidget* steps = showsSteps(_s) ? stepsSection(wide) : nullptr;

        const QList<QWidget*> keep{_name, _client};
        // Both hosts are emptied, since after a change between wide and phone the old content sits
        // in the other one. This has to come before the new content is added, or it would be
        // cleared away too.
        clearLayout(_phoneHost->layout(), keep, this);
        clearLayout(_wideHost->layout(), keep, this);
        if (wide) {
            QList<ColSpec> specs{{.children = {left}, .width = 460, .gap = 20}};
            if (steps)
                specs.append({.children = {steps}, .gap = 22});
            _wideHost->layout()->addWidget(new Cols({.specs = specs, .gap = 32, .minFlexWidth = 420}));
        } else {
            auto* col = new Col({.gap = 20, .children = {left, steps}});
            _phoneHost->layout()->addWidget(col);
        }
        // The foot bar makes room for any note with text, so the phone's has none.
        if (VText* note = _foot->noteText()) {
            const QString text = wide ? QString::fromUtf8(kFootNote) : QString();
            // The layout is asked to measure the bar again only when the text really changes, not
            // on every rebuild.
            if (note->text() != text) {
                note->setText(text);
                _foot->updateGeometry();
            }
        }

        // The button has no action until the templates are there, because start() builds the list
        // of steps from them and an empty list would send none. This also holds for an internal
        // project without steps.
        const bool ready = _templates.hasValue();
        _button->setFields(
            {.label = internal ? QStringLiteral("Create the project") : QStringLiteral("Start the project"),
             .onPressed = ready ? kit::Action([this] { return start(); }) : kit::Action{}});
    }

    QWidget* tick(const StepTemplate& t, const QSet<QString>& ticked, bool showTrack)
    {
        // A close step is part of the plan whatever the user picks, so its row shows ticked and
        // gets no tap handler.
        const bool close = t.kind == QLatin1String("close");
        // Copied for the handler, which can run long after the list that t refers to is gone.
        const QString id = t.id;
        auto* row = new TickRow({.title = t.name,
                                 .subtitle = tickSubtitle(t, showTrack),
                                 .ticked = shownTicked(ticked, t),
                                 .onTap = close ? std::function<void()>{} : std::function<void()>([this, id] {
                                     // Uses the templates held at the time of the tap, not those
                                     // the row was made from.
                                     tapTemplate(_s, _templates.valueOr({}), id);
                                     schedule();
                                 })});
        row->setObjectName("startProject.tick:" + t.id);
        return row;
    }

    // Leaves loading and failure to the Loaded widget and supplies the content for a value. Retry
    // invalidates the provider, and the watch in rebuild() then picks up the new result.
    QWidget* stepsSection(bool wide)
    {
        auto* loaded = new Loaded<QList<StepTemplate>>({
            .value = _templates,
            .builder = [this, wide](const QList<StepTemplate>& list) { return stepsContent(list, wide); },
            .onRetry = [this] { _ref->invalidate(stepTemplateProvider); },
        });
        loaded->setObjectName(QStringLiteral("startProject.steps"));
        return loaded;
    }

    // Lays out the same rows in two ways: by track in columns on a wide screen, or as one list in
    // template order on a phone. Both end with the error for the steps, if there is one.
    QWidget* stepsContent(const QList<StepTemplate>& list, bool wide)
    {
        const QSet<QString> ticked = effectiveTicked(_s, list);
        auto* out = new Col({.gap = 14});
        if (wide) {
            int n = 0;
            // Counts what the rows show rather than the stored set, so a close step is included:
            // with 10 templates, 6 in the set and one close step outside it, the line reads "7 of
            // 10".
            for (const StepTemplate& t : list)
                n += shownTicked(ticked, t) ? 1 : 0;
            auto* head = new QWidget;
            auto* row = new QHBoxLayout(head);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(12);
            row->addWidget(new VText(
                {.text = QStringLiteral("Steps for this project"), .style = ts(this, {.size = 17, .weight = 600})}));
            auto* count = muted(QString::number(n) + " of " + QString::number(list.size()) + " standard steps ticked");
            count->setObjectName(QStringLiteral("startProject.count"));
            row->addWidget(count, 1, Qt::AlignVCenter);
            out->add(head);
            // Null for a track with no templates, so no title stands over an empty card. The rows
            // leave out their track because the title names it.
            auto group = [&](const QString& title, const QString& track) -> QWidget* {
                QList<QWidget*> rows;
                for (const StepTemplate& t : list)
                    if (t.track == track)
                        rows << tick(t, ticked, false);
                if (rows.isEmpty())
                    return nullptr;
                return new Col(
                    {.gap = 10, .children = {new SectionTitle({.title = title}), new ListCard({.children = rows})}});
            };
            out->add(new Cols(
                {.specs = {{.children = {group("Hardware", "hardware")}, .gap = 22},
                           {.children = {group("Software", "software"), group("Together", "common")}, .gap = 22}},
                 .gap = 16,
                 .minFlexWidth = 240}));
        } else {
            QList<QWidget*> rows;
            // One list has no track titles, so each row names its track in its subtitle.
            for (const StepTemplate& t : list)
                rows << tick(t, ticked, true);
            out->add(new SectionTitle({.title = QStringLiteral("Steps for this project")}));
            out->add(new ListCard({.children = rows}));
        }
        if (const auto e = err("steps")) {
            auto* line = muted(*e, 13, VeContext::c(this).danger);
            line->setObjectName(QStringLiteral("startProject.stepsError"));
            // Marks the line as one that shows a message, which the fields and pickers have no
            // need of here because they carry their errors themselves.
            line->setProperty(kit::foundation::kShowsMessage, true);
            out->add(line);
        }
        return out;
    }

    // Picker rows take a member function without arguments, so each has its own entry that passes
    // its number to choose(): 0 for the manager, 1 for the helpers, 2 for the checker.
    void pickManager()
    {
        kit::attempt(this, [this] { return choose(0); });
    }
    void pickHelpers()
    {
        kit::attempt(this, [this] { return choose(1); });
    }
    void pickChecker()
    {
        kit::attempt(this, [this] { return choose(2); });
    }

    // Sets up the picker for one role, waits for the answer and applies it through the rules,
    // which keep the three roles consistent. The form can be closed while the picker is open, so
    // nothing after the wait may touch it without checking self.
    QCoro::Task<> choose(int which)
    {
        const QPointer<StartForm> self(this);
        // A copy is enough to set up the picker. The answer is applied to the live state, so
        // changes made in the meantime are not lost.
        const State s = self->_s;
        people_picker::PickOptions options;
        QStringList chosen;
        QString title;
        if (which == 0) {
            title = QStringLiteral("Who manages it?");
            options.many = false;
            if (s.internal)
                options.none = QStringLiteral("Nobody: I run it");
            if (s.manager)
                chosen << *s.manager;
        } else if (which == 1) {
            title = QStringLiteral("Who helps?");
            chosen = s.helpers;
            // The manager is not offered as a helper. chooseManager() covers the other direction
            // by taking a new manager out of the helpers.
            if (s.manager)
                options.hide.insert(*s.manager);
        } else {
            title = QStringLiteral("Who checks?");
            options.many = false;
            options.none = QStringLiteral("Me (CEO)");
            options.hide = checkerHidden(s, self->_myId);
            if (s.checker)
                chosen << *s.checker;
        }
        const QString me = self->_myId;
        const QList<Membership> members = self->_members;
        const std::optional<QStringList> answer =
            co_await people_picker::pickPeople(self, me, members, chosen, title, options);
        if (!self || !answer)
            co_return;
        if (which == 0)
            chooseManager(self->_s, *answer);
        else if (which == 1)
            chooseHelpers(self->_s, *answer);
        else
            chooseChecker(self->_s, *answer);
        self->schedule();
    }

    // Sends the project and opens it. All that the request and the announcement need is taken from
    // the form before the first wait, since the form may be gone when the reply comes.
    QCoro::Task<> start()
    {
        const QPointer<StartForm> self(this);
        // Once a start has succeeded, another press does nothing, so one form does not create a
        // second project.
        if (self->_draft->isSent())
            co_return;
        // The old messages go as soon as a new try begins, and the copy below is taken without
        // them.
        self->_s.error.reset();
        self->schedule();
        // The body, the topics and the route all come from this one copy, so they agree with each
        // other even if the user edits the form while the request runs.
        const State s = self->_s;
        const QList<StepTemplate> templates = self->_templates.valueOr({});
        const std::shared_ptr<Api> api = Doing::api(*self->_ref);
        const QString org = self->_ref->read(orgIdProvider);
        const QJsonObject body = startBody(s, templates);
        // The new project is announced even when the form was closed meanwhile.
        std::shared_ptr<SyncHub> hub;
        // A missing hub costs only the announcement. The project is still created.
        try {
            hub = self->_ref->read(syncHubProvider);
        } catch (const std::exception& e) {
            qWarning("the start is not announced: %s", e.what());
        }
        QJsonValue reply;
        try {
            if (s.quotation)
                reply = co_await writes::projects::startFromQuotation(api, *s.quotation, body);
            else
                reply = co_await writes::projects::start(api, org, body);
        } catch (const ApiError& e) {
            // The error is kept for the field messages if the form still exists, and is thrown on
            // either way so the caller learns that the start failed.
            if (self) {
                self->_s.error = e;
                self->schedule();
            }
            throw;
        }
        // Only the new project's id is read: a number written as one counts too.
        const QJsonValue id = reply.toObject().value("id");
        // The number 42 and the text "42" both give "42". A missing id, or a reply that is no
        // object, gives an empty string, which is caught below.
        const QString projectId = id.isDouble() ? QString::number(qint64(id.toDouble())) : id.toString();
        if (hub)
            hub->changed(startTopics(s));
        if (!self)
            co_return;
        if (projectId.isEmpty())
            throw std::runtime_error("the new project came without an id");
        // Marked as sent before the route changes and only when an id came back, so a failed try
        // can be repeated.
        self->_draft->sent();
        if (platform::router::Router* router = wide::routerOf(self))
            router->replace(openedRoute(s, projectId));
    }

    // The one place for what the user has entered and chosen, and for the last error. Changing it
    // shows nothing until a rebuild runs.
    State _s;
    // This and the next two hold the values last watched by rebuild(), for tap handlers and
    // coroutines that run outside it.
    QString _myId;
    QList<Membership> _members;
    platform::state::Async<QList<StepTemplate>> _templates;
    std::unique_ptr<platform::state::ConsumerRef> _ref;
    TextController* _nameText;
    TextController* _clientText;
    VeField* _name;
    VeField* _client;
    ActionButton* _button;
    FootBar* _foot;
    QWidget* _phoneHost;
    QWidget* _wideHost;
    Screen* _screen;
    unsent::Draft* _draft;
    bool _scheduled = false;
};

} // namespace

// A plain frame around the form. The quotation parameter has been moved from by the time the body
// runs, so the form is given the member instead.
StartProjectScreen::StartProjectScreen(std::optional<QString> quotation, bool internal, QWidget* parent)
    : QWidget(parent), _quotation(std::move(quotation)), _internal(internal)
{
    setObjectName(QStringLiteral("StartProjectScreen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new StartForm(_quotation, _internal, this));
}

} // namespace screens::projects
