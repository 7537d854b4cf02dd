/*
 * Draws and saves the form that gives a new task or edits an existing one. Everything the person
 * enters lives in a shared State; a handler changes that state and calls schedule(), and the next
 * turn of the event loop runs rebuild(), which reads the data again and lets each sync method
 * bring its section into line. Controls are made once and kept, so that focus survives a redraw,
 * while messages are replaced when their key changes. An edit first loads the task and builds the
 * form after that; a new task shows it at once. Pickers are coroutines, so each checks that the
 * screen still exists after its wait. Saving checks the state, sends the task, then its reminders,
 * and leaves the form.
 */
#include "screens/task/form_screen.h"

#include "screens/task/form_rules.h"
#include "screens/task/form_save.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>
#include <map>
#include <set>

#include "core/format.h"
#include "core/session.h"
#include "kit/theme.h"
#include "data/doing.h"
#include "data/reads/org.h"
#include "data/reads/people.h"
#include "data/reads/project.h"
#include "data/writes/tasks.h"
#include "kit/foundation/keys.h"
#include "kit/foundation/unsent.h"
#include "platform/state/state.h"
#include "platform/time/timing.h"
#include "screens/task/parts.h"
#include "scaffold/avatar.h"
#include "kit/foundation/layouts.h"
#include "kit/holder.h"
#include "kit/inputs.h"
#include "kit/keep.h"
#include "kit/base.h"
#include "kit/buttons.h"
#include "kit/toast.h"
#include "kit/cards.h"
#include "kit/marks.h"
#include "kit/chips.h"
#include "api/models/tasks.h"
#include "api/models/projects.h"
#include "kit/loaded.h"
#include "pieces/people_picker.h"
#include "scaffold/rebuilding.h"
#include "scaffold/screen.h"
#include "kit/sheets.h"
#include "kit/wide.h"
#include "kit/foundation/icons.h"
#include "kit/foundation/text.h"
#include "platform/state/async.h"
#include "kit/foundation/pressable.h"

namespace screens::task {

using namespace kit;
namespace Doing = data::Doing;
namespace writes = data::writes;
using data::reads::membersProvider;
using data::reads::projectsProvider;
using data::reads::stepsProvider;
using namespace kit::foundation;
using pieces::RemindChips;
namespace people_picker = pieces::people_picker;
namespace reminders = pieces::reminders;
using scaffold::Avatar;
using scaffold::BarButton;
using scaffold::link;

using api::models::Membership;
using api::models::PlanStep;
using api::models::Project;

namespace {

// A section of the form, drawn again from the state: hidden while it holds nothing.
Holder* held(const QString& name, int gap)
{
    auto* h = new Holder({.gap = gap, .hidesEmpty = true, .stacks = true});
    h->setObjectName(name);
    return h;
}

// Watching and saving both ask for projects with this same word, so the save is checked against
// the list the person chose from.
const QString kActive = QStringLiteral("active");

// The form's rows of pills share the row's width.
QWidget* equalRow(QList<QWidget*> cells, int gap = 10)
{
    auto* row = new QWidget;
    auto* layout = new EqualRowLayout(gap, row);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget* c : cells)
        layout->addWidget(c);
    return row;
}

// A place for a part nobody touches (a message, a note): hidden while empty.
Holder* slot(const QString& name)
{
    auto* h = new Holder({.hidesEmpty = true});
    h->setObjectName(name);
    return h;
}

// Puts what `make` makes into `slot` unless it already holds what `key` names.
void keyed(Holder* slot, const QString& key, const std::function<QWidget*()>& make)
{
    // The key of the last content is kept as a property on the slot. It must name everything the
    // content shows: a change missing from the key would leave the old widget standing.
    const QVariant held = slot->property("taskForm.key");
    // An unset property is not the same as an empty key. The first call therefore gets past this
    // line even with an empty key, and later calls with that key stop here.
    if (held.isValid() && held.toString() == key)
        return;
    slot->setProperty("taskForm.key", key);
    slot->set(make());
}

// One of a pair of cards that choose a value: kept in `cards` under it.
ChoiceCard* valueCard(QMap<QString, ChoiceCard*>& cards, const QString& prefix, const QString& value,
                      const QString& title, const QString& about, std::function<void(const QString&)> choose)
{
    // The handler owns copies of the value and the function, as the references given to this
    // helper end with the call.
    auto* card = new ChoiceCard(
        {.title = title, .explanation = about, .onTap = [value, choose = std::move(choose)] { choose(value); }});
    card->setObjectName(prefix + value);
    cards.insert(value, card);
    return card;
}

// Shows the card of `value` chosen and the others not.
void chooseIn(const QMap<QString, ChoiceCard*>& cards, const QString& value)
{
    // Goes through the whole map, so a card chosen before is cleared as well. A value that has no
    // card leaves none chosen.
    for (auto it = cards.cbegin(); it != cards.cend(); ++it)
        it.value()->setChosen(it.key() == value);
}

QString timeText(QTime t) { return QLocale().toString(t, QLocale::ShortFormat); }

// A link at the start of its line, not stretched across it.
QWidget* leftAligned(QWidget* link)
{
    // The stretch after the link takes the spare width, so the area that reacts to a press ends
    // with the text.
    auto* holder = new QWidget;
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(link);
    row->addStretch(1);
    return holder;
}

} // namespace

// The screen's sections, the data last read and the controls made so far. The holders are created
// with this object and stay; on a theme change their content and the whole of Parts are thrown
// away and made again.
struct NewTaskScreen::Sections {
    Holder* what = held("taskForm.what", 8);
    Holder* kind = held("taskForm.kind", 8);
    Holder* project = held("taskForm.project", 8);
    Holder* place = held("taskForm.place", 4);
    Holder* who = held("taskForm.who", 8);
    Holder* takePart = held("taskForm.takePart", 8);
    Holder* checks = held("taskForm.checks", 8);
    Holder* when = held("taskForm.when", 10);
    Holder* priority = held("taskForm.priority", 8);
    Holder* checklist = held("taskForm.checklist", 0);
    Holder* details = held("taskForm.details", 0);

    // The reading order of the form, split where the second column begins. In one column the
    // second list simply follows the first.
    QList<Holder*> first() const { return {what, kind, project, place}; }
    QList<Holder*> second() const { return {who, takePart, checks, when, priority, checklist, details}; }
    QList<Holder*> all() const { return first() + second(); }

    // What the last drawing read.
    QString myId;
    QList<Membership> members;
    QList<Project> projects;
    // Tells "no projects" from "not loaded yet", which both leave the list empty.
    bool projectsLoaded = false;
    QList<PlanStep> steps;

    // A checklist line as shown; it stays the same widgets while the line is there.
    struct Row {
        // Becomes null when the widget is destroyed, which is how syncChecklist() learns that a
        // row has to be made again.
        QPointer<QWidget> row;
        QWidget* handle = nullptr;
        // The tick state the row was built with. The icon, the strike-through and the colour are
        // set once in makeRow(), so a different state calls for a new row.
        bool done = false;
        QLabel* shown = nullptr;
        Pressable* text = nullptr;
        QWidget* ownerLine = nullptr;
        BoxButton* owner = nullptr;
        // A key of what the owner button shows, compared before its content is replaced.
        QString ownerShown;
    };

    // The controls the person uses, made once and changed in place, so that what they touch
    // keeps its focus; made again only when the theme changes.
    struct Parts {
        // A flag instead of a pointer: the title field belongs to the form for its whole life, so
        // its existence does not tell whether the section has been filled.
        bool what = false;
        ChoiceCard* kindProject = nullptr;
        ChoiceCard* kindGeneral = nullptr;
        PickerBox* projectBox = nullptr;
        Holder* projectError = nullptr;
        Holder* stepLabel = nullptr;
        PickerBox* stepBox = nullptr;
        Holder* stepError = nullptr;
        VText* placeHeading = nullptr;
        VText* placeText = nullptr;
        QWidget* changeStep = nullptr;
        Holder* placeError = nullptr;
        BoxButton* people = nullptr;
        QWidget* nobody = nullptr;
        QWidget* chips = nullptr;
        FlowLayout* flow = nullptr;
        QMap<QString, QPointer<PersonChip>> chipOf;
        // The names each chip was made with. They can differ from today's names when the members
        // arrive after the chip was drawn.
        QMap<QString, QString> chipLabel;
        Holder* whoError = nullptr;
        QMap<QString, ChoiceCard*> takePart;
        BoxButton* checker = nullptr;
        QString checkerShown;
        Holder* checkerError = nullptr;
        Holder* doerNote = nullptr;
        QMap<QString, WhenPill*> pills;
        LinkText* time = nullptr;
        QWidget* timeLine = nullptr;
        Holder* dueError = nullptr;
        QWidget* remind = nullptr;
        RemindChips* remindChips = nullptr;
        Pills<QString>* priority = nullptr;
        FoldCard* checklistCard = nullptr;
        QWidget* modeTitle = nullptr;
        QWidget* modeCards = nullptr;
        QMap<QString, ChoiceCard*> mode;
        DragList* list = nullptr;
        VText* hint = nullptr;
        // Found by the item's key, not by its place in the list, so a line that is moved keeps its
        // widgets.
        std::map<quint64, Row> rows;
        FoldCard* detailsCard = nullptr;
    };
    Parts parts;
    bool remake = false;         // the theme changed: every part is made again
    QPointer<QWidget> focusNext; // a part opened from the keyboard: its first field
    Qt::FocusReason nextReason = Qt::OtherFocusReason;
};

QWidget* newTaskScreen(NewTaskArgs args) { return new NewTaskScreen(std::move(args)); }

// Sets up what lasts as long as the form: the state, the text controllers, their fields and the
// links to data and theme. The sections are left to rebuild(), because an edit has nothing to show
// before its task has come.
NewTaskScreen::NewTaskScreen(Args args, QWidget* parent)
    : QWidget(parent), _args(std::move(args)), _sec(std::make_unique<Sections>())
{
    setObjectName(QStringLiteral("NewTaskScreen"));
    _draft = new unsent::Draft(this);
    // Shared, not owned outright, because a save in progress holds on to it and may still write to
    // it after the form has closed.
    _s = std::make_shared<State>(
        presetNew({.project = _args.project, .step = _args.step, .quotation = _args.quotation, .id = _args.task}));
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(0, 0, 0, 0);

    _title = new TextController({}, this);
    _details = new TextController({}, this);
    _newItem = new TextController({}, this);
    // Text flows from the controller to the state and not back, so code that changes the title in
    // the state must set the controller too, as load() does. The new-item field has no such link:
    // its text counts once addItem() takes it.
    connect(_title, &TextController::changed, this, [this](const QString& t) { _s->title = t; });
    connect(_details, &TextController::changed, this, [this](const QString& t) { _s->details = t; });

    _titleField = new VeField({.controller = _title,
                               .hint = QStringLiteral("For example: fit the guard mesh on the outfeed"),
                               .lines = 2,
                               .keyboardType = KeyboardKind::multiline,
                               .autofocus = true});
    _titleField->setObjectName(QStringLiteral("taskForm.title"));
    _detailsField = new VeField({.controller = _details,
                                 .hint = QStringLiteral("Anything the person needs to know"),
                                 .lines = 3,
                                 .keyboardType = KeyboardKind::multiline});
    _detailsField->setObjectName(QStringLiteral("taskForm.details"));
    // Enter adds the line and leaves the focus here for the next one (no "done" action, which
    // would drop the focus).
    _newItemField = new VeField({.controller = _newItem, .hint = QStringLiteral("Add an item")});
    _newItemField->setObjectName(QStringLiteral("taskForm.newItem"));
    if (QLineEdit* line = _newItemField->lineEdit()) {
        connect(line, &QLineEdit::returnPressed, this, [this] { addItem(); });
        // Marks the line as using Enter itself, since the form also registers its save button for
        // Enter in showForm().
        line->setProperty(kit::foundation::kTakesEnter, true);
    }

    // The watches are taken again inside the container's call: what a call leaves unwatched is
    // let go, and the drawing itself waits for the next turn.
    _ref = scaffold::link(this, [this] {
        watchData();
        schedule();
    });
    // The rest of the class follows _ref without testing it, so a form without the container stops
    // here.
    if (!_ref)
        throw std::logic_error("NewTaskScreen needs the state container");
    // Many parts take their colours when they are made, so a redraw in place would leave old
    // colours behind.
    kit::onThemeChange(this, [this] {
        _sec->remake = true;
        schedule();
    });

    // An edit shows the spinner and lets load() build the form. The other branch can build it now,
    // from the preset state.
    if (_s->editing()) {
        showLoading();
        load();
    } else {
        showForm();
    }
}

// Defined here because destroying the unique_ptr needs the full Sections type, which this file
// defines above.
NewTaskScreen::~NewTaskScreen() = default;

QWidget* NewTaskScreen::closeButton()
{
    // A new button for each call: the loading, error and form pages take one each, and it goes
    // away with the page that held it.
    auto* close =
        new BarButton({.icon = Icon::close, .tooltip = QStringLiteral("Close without saving"), .onTap = [this] {
                           wide::close(this);
                       }});
    close->setObjectName(QStringLiteral("taskForm.close"));
    return close;
}

void NewTaskScreen::showLoading()
{
    auto* holder = new QWidget;
    holder->setObjectName(QStringLiteral("taskForm.loading"));
    auto* col = new QVBoxLayout(holder);
    col->setContentsMargins(40, 40, 40, 40);
    col->addWidget(new Spinner({.size = 36, .stroke = 4}), 0, Qt::AlignCenter);
    // Deleted later, not at once: the "Try again" button calls this method from its own handler
    // and sits on the very page being replaced.
    if (_page)
        _page->deleteLater();
    _page =
        new scaffold::Screen({.title = QStringLiteral("Edit task"), .children = {holder}, .leading = closeButton()});
    _column->addWidget(_page);
}

// Replaces the spinner with a message and a way to try again. The error is passed as an
// exception_ptr so that describe() can tell the kinds of failure apart.
void NewTaskScreen::showLoadError(std::exception_ptr error)
{
    const auto [icon, message] = LoadedBase::describe(error);
    auto* holder = new QWidget;
    holder->setObjectName(QStringLiteral("taskForm.loadError"));
    auto* col = new ColLayout(12, holder);
    col->setContentsMargins(24, 32, 24, 32);
    col->addWidget(new IconView(icon, 40, [](const VeColors& colours) { return colours.muted; }), 0, Qt::AlignHCenter);
    auto* text = new VText(
        {.text = message, .style = ts(this, {.size = 15, .height = 22}), .alignment = Qt::AlignHCenter | Qt::AlignTop});
    text->setObjectName(QStringLiteral("taskForm.loadError.text"));
    col->addWidget(text);
    auto* retry = new VeButton({.label = QStringLiteral("Try again"), .kind = Btn::outline});
    retry->setObjectName(QStringLiteral("taskForm.retry"));
    // The spinner goes up first, so the error page and its button are out of the way before the
    // next request starts.
    retry->setOnPressed([this] {
        showLoading();
        load();
    });
    col->addWidget(retry, 0, Qt::AlignHCenter);
    if (_page)
        _page->deleteLater();
    _page =
        new scaffold::Screen({.title = QStringLiteral("Edit task"), .children = {holder}, .leading = closeButton()});
    _column->addWidget(_page);
}

// Fetches the task, copies it into the state and only then builds the form. Failures end here as
// an error page and are not thrown on, since nobody waits for this coroutine.
QCoro::Task<> NewTaskScreen::load()
{
    const QPointer<NewTaskScreen> self(this);
    try {
        std::shared_ptr<core::Api> api = Doing::api(*self->_ref);
        QString taskId = *self->_args.task;
        const QJsonValue reply = co_await writes::tasks::fetch(std::move(api), std::move(taskId));
        // The person can close the form while the request is on its way; past this point members
        // are used again.
        if (!self)
            co_return;
        const api::models::TaskDetail task = api::models::TaskDetail::fromJson(reply.toObject());
        // Has to come before showForm(), whose first drawing reads the loaded task in syncPlace().
        fill(*self->_s, task);
        // The controllers do not follow the state, so the loaded texts are put into them by hand.
        self->_title->setText(self->_s->title);
        self->_details->setText(self->_s->details);
        self->showForm();
    } catch (const std::exception& e) {
        qWarning("task form: the task did not load: %s", e.what());
        if (self)
            self->showLoadError(std::current_exception());
    } catch (...) {
        // Catches what is not a std::exception and so has no text for the log. Without it such an
        // error would leave the spinner turning.
        if (self)
            self->showLoadError(std::current_exception());
    }
}

// Builds the frame around the sections: two columns, the save button and the page. It then draws
// once directly, so the form has its content without waiting for a turn of the event loop.
void NewTaskScreen::showForm()
{
    _body = new QWidget;
    _body->setObjectName(QStringLiteral("taskForm.body"));
    auto* row = new QHBoxLayout(_body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(28);
    _left = new Col({.gap = 22});
    _right = new Col({.gap = 22});
    // The two columns share the width equally, whatever their content asks for.
    for (QWidget* col : {_left, _right})
        col->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(_left, 1, Qt::AlignTop);
    row->addWidget(_right, 1, Qt::AlignTop);

    // The label is a start value. rebuild() sets the label, the icon and the action from the state
    // on every drawing.
    _saveButton = new ActionButton({.label = QStringLiteral("Give task")});
    _saveButton->setObjectName(QStringLiteral("taskForm.save"));
    kit::foundation::pressOnEnter(this, _saveButton);
    _screen = new scaffold::Screen({.title = _s->editing() ? QStringLiteral("Edit task") : QStringLiteral("New task"),
                                    .children = {_body},
                                    .footer = new scaffold::FootBar({.buttons = {_saveButton}}),
                                    .gap = 22,
                                    .leading = closeButton()});
    if (_page)
        _page->deleteLater();
    _page = _screen;
    _column->addWidget(_screen);
    // Whether the form has one or two columns depends on the window, so a change there asks for a
    // drawing, and arrange() decides.
    kit::followWide(this, [this](bool) { schedule(); });
    arrange();
    rebuild();
}

void NewTaskScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    schedule();
}

// Gathers changes: however often it is called in one turn, a single rebuild() follows. It also
// keeps a control from being redrawn inside its own handler. The timer is tied to the form and
// does not fire after it is destroyed.
void NewTaskScreen::schedule()
{
    if (_scheduled)
        return;
    _scheduled = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before drawing, so a change reported during rebuild() gets a turn of its own
        // instead of being lost.
        _scheduled = false;
        if (_screen)
            rebuild();
    });
}

// Places the sections in two columns when the screen is a dialog, and otherwise all in the left
// one with the right one hidden. The holders are moved, not made again.
void NewTaskScreen::arrange()
{
    if (!_screen)
        return;
    _screen->updateForm();
    const bool two = _screen->form() == scaffold::Screen::Form::dialog;
    // The count covers the first call: the columns are still empty then, even if the remembered
    // form already matches.
    if (two == _twoColumns && _left->layout()->count() > 0)
        return;
    _twoColumns = two;
    auto* left = static_cast<Col*>(_left);
    auto* right = static_cast<Col*>(_right);
    // Deleting a layout item leaves its widget alive, so the holders can be added again below.
    for (QWidget* col : {_left, _right})
        while (QLayoutItem* item = col->layout()->takeAt(0))
            delete item;
    for (Holder* s : _sec->first())
        left->add(s);
    for (Holder* s : _sec->second())
        (two ? right : left)->add(s);
    _right->setVisible(two);
}

void NewTaskScreen::watchData()
{
    // There is nothing to draw before showForm() has made the screen, so nothing is watched until
    // then. The first rebuild() takes the watches.
    if (!_screen)
        return;
    const platform::state::Async<QList<Membership>> members = _ref->watch(membersProvider);
    const platform::state::Async<QList<Project>> projects = _ref->watch(projectsProvider(kActive));
    _sec->myId = _ref->watch(core::myIdProvider);
    // Data that is still loading is read as an empty list. The form draws with that and is drawn
    // again when the data comes.
    _sec->members = members.valueOr({});
    _sec->projects = projects.valueOr({});
    _sec->projectsLoaded = projects.hasValue();
    // The steps belong to a project, so the provider asked for depends on the state. After another
    // project is chosen, the scheduled drawing comes through here and watches the steps of that
    // one.
    _sec->steps = _s->project ? _ref->watch(stepsProvider(*_s->project)).valueOr({}) : QList<PlanStep>{};
}

// One full pass from state to widgets. The data is read first because each sync method works from
// the copies in _sec, and the focus is moved last, when every section is in its final state.
void NewTaskScreen::rebuild()
{
    // Lives until the end of the method, so it spans all the changes below.
    keep::Place place(this);
    watchData();
    arrange();
    if (_sec->remake) {
        _sec->remake = false;
        // The fields the form keeps for its whole life stay: the title in its section, the
        // others taken out of their cards before those go.
        for (QWidget* field : {static_cast<QWidget*>(_detailsField), static_cast<QWidget*>(_newItemField)})
            field->setParent(this);
        for (Holder* h : _sec->all())
            h->set(h == _sec->what ? QList<QWidget*>{_titleField} : QList<QWidget*>{});
        // With the pointers gone, each sync method finds its part missing and makes it again. Old
        // pointers would lead to widgets that have just been taken out.
        _sec->parts = {};
    }
    // An edit shows where the task belongs as text, and a new task lets the person choose it. The
    // holders of the other case are emptied, which hides them.
    if (_s->editing()) {
        _sec->kind->set({});
        _sec->project->set({});
        syncPlace();
    } else {
        _sec->place->set({});
        syncKind();
        syncProject();
    }
    syncWhat();
    syncWho();
    syncTakePart();
    syncChecks();
    syncWhen();
    syncPriority();
    syncChecklist();
    syncDetails();

    const bool edit = _s->editing();
    // While a save is running the button gets an empty action. The label is worked out anew
    // because it depends on the state and on names that may have just arrived.
    _saveButton->setFields({.label = footerLabel(*_s, _sec->myId, _sec->members),
                            .onPressed = _s->busy ? kit::Action{} : kit::Action([this] { return save(); }),
                            .icon = edit ? Icon::check : Icon::send});
    // A part opened from the keyboard: on into its first field.
    if (QWidget* next = _sec->focusNext) {
        _sec->focusNext = nullptr;
        if (next->isVisibleTo(this))
            next->setFocus(Qt::TabFocusReason);
    }
}

// Runs a picker of this form inside attempt(), so that handlers, which are plain functions, can
// begin a coroutine. The result is not waited for.
void NewTaskScreen::start(QCoro::Task<> (NewTaskScreen::*action)())
{
    kit::attempt(this, [this, action] { return (this->*action)(); });
}

// ---- Sections
//
// Each section makes its controls the first time and changes them in place after: the control
// the person pressed (a card, a pill, a box whose picker closed, a disclosure) is the same widget
// after the change, with its focus; only what nobody touches (a message, a note) is made again.

void NewTaskScreen::syncWhat()
{
    // Set on each drawing, before the early return, because the message comes and goes while the
    // section itself is filled once.
    _titleField->setError(_s->error ? _s->error->field(QStringLiteral("title")) : std::nullopt);
    if (_sec->parts.what)
        return;
    _sec->parts.what = true;
    // The field is heard by the label above it; its hint is the example.
    _titleField->editor()->setAccessibleName(QStringLiteral("What needs to be done?"));
    _sec->what->set({label(QStringLiteral("What needs to be done?")), _titleField});
    _titleField->show();
}

void NewTaskScreen::syncKind()
{
    Sections::Parts& p = _sec->parts;
    if (!p.kindProject) {
        // The handler writes the state and asks for a drawing; it does not touch the cards. Their
        // chosen look is set at the end of this method, so it cannot drift from the state.
        auto kindCard = [this](bool general, const QString& title, Icon icon) {
            auto* card = new ChoiceCard({.title = title, .icon = icon, .onTap = [this, general] {
                                             _s->general = general;
                                             schedule();
                                         }});
            card->setObjectName(general ? QStringLiteral("taskForm.kind.general")
                                        : QStringLiteral("taskForm.kind.project"));
            return card;
        };
        p.kindProject = kindCard(false, QStringLiteral("Project work"), Icon::folder);
        p.kindGeneral = kindCard(true, QStringLiteral("General work"), Icon::work);
        _sec->kind->set({label(QStringLiteral("Kind of work")), pairRow(p.kindProject, p.kindGeneral)});
    }
    p.kindProject->setChosen(!_s->general);
    p.kindGeneral->setChosen(_s->general);
}

// Keeps the project box, the step box and their messages in line with the state. The step label
// and box appear when showsStepBox() says so, which can change when the projects or steps arrive.
void NewTaskScreen::syncProject()
{
    Sections::Parts& p = _sec->parts;
    if (!p.projectBox) {
        p.projectBox = new PickerBox(Icon::folder, [this] { start(&NewTaskScreen::chooseProject); });
        p.projectBox->setObjectName(QStringLiteral("taskForm.projectBox"));
        p.projectError = slot(QStringLiteral("taskForm.projectError"));
        p.stepLabel = slot(QStringLiteral("taskForm.stepLabelSlot"));
        // The step box opens its picker only once there are open steps to offer.
        p.stepBox = new PickerBox(Icon::format_list_bulleted, [this] {
            // Tested at the press and not when the box is made, because the steps usually arrive
            // later than the box.
            if (!openSteps(_sec->steps).isEmpty())
                start(&NewTaskScreen::chooseStep);
        });
        p.stepBox->setObjectName(QStringLiteral("taskForm.stepBox"));
        p.stepError = slot(QStringLiteral("taskForm.stepError"));
        _sec->project->set(
            {label(QStringLiteral("Project")), p.projectBox, p.projectError, p.stepLabel, p.stepBox, p.stepError});
    }
    // Choosing general work hides the project but does not clear it, so going back brings the
    // earlier choice. runSave() leaves the project out while general is set.
    _sec->project->setVisible(!_s->general);
    const std::optional<core::ApiError>& err = _s->error;
    // Points into the list in _sec, so it holds until the next watchData() replaces that list. It
    // is null when nothing is chosen or the project is not in the list.
    const Project* chosen = findProject(_sec->projects, _s->project);
    p.projectBox->setValue(chosen ? chosen->name : QStringLiteral("Choose a project"),
                           chosen ? std::optional(chosen->client) : std::nullopt, !chosen);
    const std::optional<QString> projectError = err ? err->field(QStringLiteral("project")) : std::nullopt;
    keyed(p.projectError, projectError.value_or(QString()),
          [&] { return errorLine(projectError, false, p.projectBox); });

    const bool steps = showsStepBox(*_s, _sec->projects, _sec->steps);
    p.stepBox->setVisible(steps);
    // For an internal project the step may be left open, and the label says so. The label's text
    // is also its key: no step box gives an empty key and an empty slot.
    const bool internal = chosen && chosen->kind == QLatin1String("internal");
    const QString stepLabel = !steps ? QString()
        : internal                   ? QStringLiteral("Step (optional)")
                                     : QStringLiteral("Step");
    keyed(p.stepLabel, stepLabel, [&]() -> QWidget* {
        if (stepLabel.isEmpty())
            return nullptr;
        QWidget* l = label(stepLabel);
        l->setObjectName(QStringLiteral("taskForm.stepLabel"));
        return l;
    });
    // Stays null while the steps are loading or when the chosen one is not among them; the box
    // then asks for a step.
    const PlanStep* step = nullptr;
    for (const PlanStep& st : _sec->steps)
        if (_s->step && st.id == *_s->step)
            step = &st;
    p.stepBox->setValue(step ? step->name : QStringLiteral("Choose a step"),
                        step ? std::optional(trackWord(step->track)) : std::nullopt, !step);
    // A message about the step is shown only with the step box, since without it there is nothing
    // on screen it could refer to.
    const std::optional<QString> stepError =
        steps && err ? err->field(QStringLiteral("step_id")) : std::optional<QString>();
    keyed(p.stepError, stepError.value_or(QString()), [&] { return errorLine(stepError, false, p.stepBox); });
}

// The edit form's line saying where the task belongs, with a link to change the step when
// offersStepChange() allows it.
void NewTaskScreen::syncPlace()
{
    Sections::Parts& p = _sec->parts;
    if (!p.changeStep) {
        p.placeHeading = new VText(QString(), ts(this, {.size = 16, .height = 22, .weight = 600}));
        p.placeText = new VText(QString(), ts(this, {.size = 16, .height = 22, .color = VeContext::c(this).ink}));
        p.placeText->setObjectName(QStringLiteral("taskForm.placeText"));
        auto* link = new LinkText(
            {.text = QStringLiteral("Change the step"), .onTap = [this] { start(&NewTaskScreen::chooseStep); }});
        link->setObjectName(QStringLiteral("taskForm.changeStep"));
        p.changeStep = leftAligned(link);
        p.placeError = slot(QStringLiteral("taskForm.placeError"));
        _sec->place->set({p.placeHeading, p.placeText, p.changeStep, p.placeError});
    }
    // Needs the loaded task. That holds because an edit builds its form after load() has filled
    // the state.
    const api::models::TaskDetail& task = *_s->task;
    QString where = task.project.name;
    if (task.step) {
        // Starts from the name that came with the task, so there is something to show before the
        // steps load. A match in the list replaces it, which is also how a newly chosen step
        // appears: "Hall 2 · Wiring" becomes "Hall 2 · Testing".
        QString stepName = task.step->name;
        for (const PlanStep& st : _sec->steps)
            if (_s->step && st.id == *_s->step)
                stepName = st.name;
        where += QStringLiteral(" · ") + stepName;
    }
    p.placeHeading->setText(task.step ? QStringLiteral("Project") : QStringLiteral("Kind of work"));
    p.placeText->setText(where);
    p.changeStep->setVisible(offersStepChange(*_s, _sec->steps));
    const std::optional<QString> message = _s->error ? _s->error->field(QStringLiteral("step_id")) : std::nullopt;
    keyed(p.placeError, message.value_or(QString()), [&] { return errorLine(message); });
}

// Keeps the box of chosen people, one chip each. Most of the work is in changing the chips without
// losing the keyboard focus, as taking one off removes the very button that was pressed.
void NewTaskScreen::syncWho()
{
    Sections::Parts& p = _sec->parts;
    if (!p.people) {
        p.people = new BoxButton;
        p.people->setObjectName(QStringLiteral("taskForm.people"));
        p.people->onPressed = [this] { start(&NewTaskScreen::choosePeople); };
        p.nobody = new VText({.text = QStringLiteral("Choose people"),
                              .style = ts(this, {.size = 16, .height = 22, .color = VeContext::c(this).muted}),
                              .maxLines = 1});
        p.people->addShown(p.nobody, 1);
        p.chips = new QWidget;
        p.flow = new FlowLayout(8, 8, p.chips);
        p.flow->setContentsMargins(0, 0, 0, 0);
        p.people->row()->addWidget(p.chips, 1, Qt::AlignVCenter);
        p.people->addEnd();
        p.whoError = slot(QStringLiteral("taskForm.whoError"));
        _sec->who->set(
            {label(QStringLiteral("Who does it?"), QStringLiteral("Everyone you choose works on it together.")),
             p.people, p.whoError});
    }
    const std::optional<core::ApiError>& err = _s->error;
    std::optional<QString> message;
    // Two fields of the server's answer concern this one box. The message about the assignee comes
    // first, and the one about co-workers is used when there is none.
    if (err) {
        message = err->field(QStringLiteral("assignee_id"));
        if (!message)
            message = err->field(QStringLiteral("co_worker_ids"));
    }
    p.people->setError(message.has_value());
    p.people->setAccessibleName(_s->people.isEmpty()
                                    ? QStringLiteral("Who does it? Nobody chosen")
                                    : "Who does it? " + QString::number(_s->people.size()) + " chosen");
    keyed(p.whoError, message.value_or(QString()), [&] { return errorLine(message, true, p.people); });
    p.nobody->setVisible(_s->people.isEmpty());
    p.chips->setVisible(!_s->people.isEmpty());

    // The chips of people still chosen stay (made again only when the names they show come);
    // a chip taken off hands its focus to its neighbour.
    const auto chipKey = [this](const QString& id) {
        return nameOf(id, _sec->myId, _sec->members) + u'|' + fullNameOf(id, _sec->members);
    };
    // Read before any chip is taken out, because hiding the chip that has the focus would move it
    // elsewhere.
    QWidget* focus = QApplication::focusWidget();
    const QStringList before = p.chipOf.keys();
    int focusedAt = -1;
    bool ring = false;
    // The order on screen comes from the layout, since the map is sorted by id. With chips shown
    // as C, A, B, taking off A must give place 1, while the map's keys would say 0.
    QStringList order;
    for (int i = 0; i < p.flow->count(); ++i)
        if (QWidget* w = p.flow->itemAt(i)->widget())
            order << w->property("personId").toString();
    for (const QString& id : before) {
        PersonChip* chip = p.chipOf.value(id);
        if (chip && _s->people.contains(id) && p.chipLabel.value(id) == chipKey(id))
            continue;
        // The pointer can be null for a chip already destroyed; its entries are still removed
        // below so that a new one can be made.
        if (chip) {
            if (focus && chip->isAncestorOf(focus)) {
                focusedAt = int(order.indexOf(id));
                ring = chip->removeButton()->showsFocusRing();
            }
            p.flow->removeWidget(chip);
            // Hidden at once, because deleteLater() leaves the widget in existence until the event
            // loop runs again.
            chip->hide();
            chip->deleteLater();
        }
        p.chipOf.remove(id);
        p.chipLabel.remove(id);
    }
    for (const QString& id : std::as_const(_s->people)) {
        if (p.chipOf.value(id))
            continue;
        const QString name = nameOf(id, _sec->myId, _sec->members);
        // Taking off a person can affect other choices, so peopleChanged() runs before the drawing
        // is asked for.
        auto* chip = new PersonChip(id, fullNameOf(id, _sec->members), name, [this, id] {
            _s->people.removeAll(id);
            peopleChanged(*_s);
            schedule();
        });
        chip->setProperty("personId", id);
        p.chipOf.insert(id, chip);
        p.chipLabel.insert(id, chipKey(id));
    }
    // Kept chips and new ones are all taken out and put back in the order of the state. Adding
    // just the new ones would leave them at the end, whatever their place in the list.
    for (const QString& id : std::as_const(_s->people))
        p.flow->removeWidget(p.chipOf.value(id));
    for (const QString& id : std::as_const(_s->people))
        p.flow->addWidget(p.chipOf.value(id));
    // The chip that moved into the gap gets the focus, or the last one if the gap was at the end.
    // With A, B, C, taking off B at 1 leads to C; taking off C at 2 is held to 1 and leads to B.
    // With nobody left it goes to the box.
    if (focusedAt >= 0) {
        QWidget* next = p.people;
        if (!_s->people.isEmpty())
            next = p.chipOf.value(_s->people.at(std::min<int>(focusedAt, int(_s->people.size()) - 1)))->removeButton();
        // Keeps the focus ring for someone using the keyboard and does not bring it up for someone
        // using the mouse.
        next->setFocus(ring ? Qt::ShortcutFocusReason : Qt::OtherFocusReason);
    }
}

void NewTaskScreen::syncTakePart()
{
    Sections::Parts& p = _sec->parts;
    if (p.takePart.isEmpty()) {
        const auto card = [this, &p](const QString& value, const QString& title, const QString& about) {
            return valueCard(p.takePart, "taskForm.takePart.", value, title, about, [this](const QString& v) {
                _s->takePart = v;
                schedule();
            });
        };
        _sec->takePart->set(
            {label(QStringLiteral("Who must take part?")),
             pairRow(card("everyone", "Everyone does their part", "Each person starts it and sends it to check"),
                     card("any", "Any one of them can do it", "The first to start does it for all"))});
    }
    chooseIn(p.takePart, _s->takePart);
    // The question has no meaning for one person, so it is hidden below two. The answer stays in
    // the state and is there again when a second person is added.
    _sec->takePart->setVisible(_s->people.size() >= 2);
}

// The checker box has three looks: nobody checks, nobody chosen yet, or a person. Their text comes
// from checkerText(), which has no value while a choice is still open.
void NewTaskScreen::syncChecks()
{
    Sections::Parts& p = _sec->parts;
    if (!p.checker) {
        p.checker = new BoxButton;
        p.checker->setObjectName(QStringLiteral("taskForm.checker"));
        p.checker->onPressed = [this] { start(&NewTaskScreen::chooseChecker); };
        p.checkerError = slot(QStringLiteral("taskForm.checkerError"));
        p.doerNote = slot(QStringLiteral("taskForm.doerNoteSlot"));
        _sec->checks->set({label(QStringLiteral("Who checks it?")), p.checker, p.checkerError, p.doerNote});
    }
    const VeColors& c = VeContext::c(this);
    const std::optional<QString> message = _s->error ? _s->error->field(QStringLiteral("checker_id")) : std::nullopt;
    const std::optional<QString> text = checkerText(*_s, _sec->myId, _sec->members);
    // Without a chosen checker the giver of the task stands in, so the avatar belongs to the same
    // person the default text names.
    const QString owner = _s->checkerId.value_or(giverId(*_s, _sec->myId));
    p.checker->setError(message.has_value());
    // What the box shows is made again when it changes; the box itself stays.
    const QString shownKey = QString::number(_s->noCheck) + u'|' + text.value_or(QStringLiteral("\x1f")) + u'|' + owner;
    // The key holds the no-check flag, the text and the owner. A missing text is written as a
    // control character, so it cannot be taken for an empty name.
    if (shownKey != p.checkerShown) {
        p.checkerShown = shownKey;
        p.checker->clearShown();
        if (_s->noCheck)
            p.checker->addShown(new IconTile({.icon = Icon::do_not_disturb, .size = 36}));
        else if (!text)
            p.checker->addShown(new IconTile({.icon = Icon::person_search, .size = 36}));
        else
            p.checker->addShown(new Avatar({.name = *text, .ownerId = owner, .size = 36}));
        auto* shown = new VText(
            {.text = text.value_or(QStringLiteral("Choose who checks it")),
             .style = ts(this, {.size = 16, .height = 22, .weight = text ? 600 : 400, .color = text ? c.ink : c.muted}),
             .maxLines = 1});
        shown->setObjectName(QStringLiteral("taskForm.checkerText"));
        p.checker->addShown(shown, 1);
        p.checker->addEnd();
    }
    p.checker->setAccessibleName("Who checks it? " + text.value_or(QString()));
    keyed(p.checkerError, message.value_or(QString()), [&] { return errorLine(message, false, p.checker); });
    const std::optional<QString> note = doerNote(*_s, _sec->myId);
    // The warning's own text is the key: it stays the same widget while the text is unchanged, and
    // an empty key clears the slot.
    keyed(p.doerNote, note.value_or(QString()), [&]() -> QWidget* {
        if (!note)
            return nullptr;
        auto* info = new InfoBox(
            {.icon = Icon::info,
             .text = *note,
             .sub = QStringLiteral(
                 "Choose someone else to check it. Without a checker it is done as soon as it is finished."),
             .tone = QStringLiteral("amber")});
        info->setObjectName(QStringLiteral("taskForm.doerNote"));
        return info;
    });
}

// The day pills, the time link and the reminders. The last two need a day to count from and are
// hidden until one is set.
void NewTaskScreen::syncWhen()
{
    Sections::Parts& p = _sec->parts;
    if (p.pills.isEmpty()) {
        auto pill = [this, &p](const QString& key, const QString& text, Icon icon = Icon::none) {
            auto* w = new WhenPill(text, icon, false, [this, key] { tapWhen(key); });
            w->setObjectName("taskForm.when." + key);
            p.pills.insert(key, w);
            return w;
        };
        p.time = new LinkText({.onTap = [this] { start(&NewTaskScreen::pickTime); }});
        p.time->setObjectName(QStringLiteral("taskForm.time"));
        p.timeLine = leftAligned(p.time);
        p.dueError = slot(QStringLiteral("taskForm.dueError"));
        auto* remind = new Col({.gap = 8});
        remind->setContentsMargins(0, 4, 0, 0);
        remind->add(label(QStringLiteral("Remind"), QStringLiteral("An alert on the phone of everyone doing it.")));
        // The values given here are just those of the moment it is made. The calls at the end of
        // this method keep it in step with the state afterwards.
        p.remindChips = new RemindChips({.selected = _s->remindBefore,
                                         .time = _s->remindAt,
                                         .hasDueTime = _s->time.has_value(),
                                         .dueDay = _s->dueDay,
                                         .onToggle =
                                             [this](int minutes) {
                                                 // A second tap on the same reminder takes it away,
                                                 // so a number of minutes is in the list at most once
                                                 // through this handler.
                                                 if (_s->remindBefore.contains(minutes))
                                                     _s->remindBefore.removeAll(minutes);
                                                 else
                                                     _s->remindBefore.append(minutes);
                                                 schedule();
                                             },
                                         .onTime =
                                             [this](std::optional<QDateTime> moment) {
                                                 _s->remindAt = moment;
                                                 schedule();
                                             }});
        p.remindChips->setObjectName(QStringLiteral("taskForm.remind"));
        remind->add(p.remindChips);
        p.remind = remind;
        _sec->when->set({label(QStringLiteral("By when?")),
                         equalRow({pill("today", "Today"), pill("tomorrow", "Tomorrow")}),
                         equalRow({pill("week", "This week"), pill("pick", "Pick a date", Icon::calendar_today)}),
                         p.timeLine, p.dueError, p.remind});
    }
    for (auto it = p.pills.cbegin(); it != p.pills.cend(); ++it)
        it.value()->setChosen(_s->dueChoice == it.key());
    // The date appears on this pill when it was picked here. "Today" and "Tomorrow" set a day too,
    // but then the pill keeps its own words, so just one pill seems to hold the choice.
    p.pills.value(QStringLiteral("pick"))
        ->setText(_s->dueChoice == QLatin1String("pick") && _s->dueDay ? core::format::day(*_s->dueDay)
                                                                       : QStringLiteral("Pick a date"));
    const bool day = _s->dueDay.has_value();
    p.timeLine->setVisible(day);
    p.time->setText(_s->time ? "At " + timeText(*_s->time) : QStringLiteral("+ Add a time"));
    const std::optional<QString> message = _s->error ? _s->error->field(QStringLiteral("due_date")) : std::nullopt;
    keyed(p.dueError, message.value_or(QString()), [&] { return errorLine(message); });
    p.remind->setVisible(day);
    // The time and day go in before the chosen reminders, because the reminders on offer are given
    // relative to them.
    p.remindChips->setDue(_s->time.has_value(), _s->dueDay);
    p.remindChips->setChosen(_s->remindBefore, _s->remindAt);
}

void NewTaskScreen::syncPriority()
{
    Sections::Parts& p = _sec->parts;
    if (!p.priority) {
        p.priority = new Pills<QString>({.items = {{"none", "Normal"}, {"high", "High"}, {"critical", "Critical"}},
                                         .onTap =
                                             [this](const QString& v) {
                                                 _s->priority = v;
                                                 schedule();
                                             },
                                         .title = QStringLiteral("Priority")});
        p.priority->setObjectName(QStringLiteral("taskForm.priority.pills"));
        _sec->priority->set(p.priority);
    }
    p.priority->setSelected({_s->priority});
}

// Makes the widgets of one checklist line and stores them under the item's key. Text and owner are
// left empty here; updateRow() fills them right after and again on later drawings.
void NewTaskScreen::makeRow(const Item& item)
{
    const VeColors& c = VeContext::c(this);
    // Copied for the handlers. They cannot hold an index or a reference, as lines are moved, added
    // and removed while the row stays.
    const quint64 key = item.key;
    Sections::Row r;
    r.done = item.done;
    r.row = new QWidget;
    auto* layout = new QHBoxLayout(r.row);
    layout->setContentsMargins(0, 4, 0, 5);
    layout->setSpacing(0);
    auto* handle = new IconView(Icon::drag_indicator, 20, [](const VeColors& colours) { return colours.muted; });
    // The handle needs mouse events of its own, for the tooltip, the cursor and the drag.
    handle->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    handle->setFixedSize(32, 32);
    handle->setToolTip(QStringLiteral("Drag to move"));
    handle->setCursor(Qt::SizeVerCursor);
    handle->setObjectName(QStringLiteral("checklist.handle"));
    layout->addWidget(handle, 0, Qt::AlignTop);
    r.handle = handle;
    auto* tick =
        new IconView(item.done ? Icon::check_box : Icon::check_box_outline_blank, 20, item.done ? c.primary : c.muted);
    layout->addWidget(tick, 0, Qt::AlignTop);
    layout->addSpacing(10);

    auto* texts = new Col({.gap = 0});
    r.text = new Pressable;
    r.text->setObjectName(QStringLiteral("checklist.text"));
    r.text->onPressed = [this, key] { renameItem(key); };
    auto* textRow = new QVBoxLayout(r.text);
    textRow->setContentsMargins(0, 8, 0, 8);
    // A plain-text label: a ticked line is struck through, which the kit's text does not draw.
    r.shown = new QLabel;
    r.shown->setTextFormat(Qt::PlainText);
    r.shown->setWordWrap(true);
    QFont font = ts(this, {.size = 15, .height = 22}).font();
    font.setStrikeOut(item.done);
    r.shown->setFont(font);
    QPalette pal = r.shown->palette();
    pal.setColor(QPalette::WindowText, item.done ? c.muted : c.ink);
    r.shown->setPalette(pal);
    // Lets a press on the words fall through to the Pressable around them, which opens the
    // renaming.
    r.shown->setAttribute(Qt::WA_TransparentForMouseEvents);
    textRow->addWidget(r.shown);
    texts->add(r.text);
    r.owner = new BoxButton;
    r.owner->setObjectName(QStringLiteral("checklist.owner"));
    r.owner->setToolTip(QStringLiteral("Whose item is it?"));
    r.owner->setMinimumHeight(30);
    r.owner->row()->setContentsMargins(8, 3, 10, 3);
    r.owner->row()->setSpacing(6);
    r.owner->onPressed = [this, key] { chooseOwner(key); };
    r.ownerLine = new QWidget;
    auto* h = new QHBoxLayout(r.ownerLine);
    h->setContentsMargins(0, 0, 0, 6);
    h->addWidget(r.owner);
    h->addStretch(1);
    texts->add(r.ownerLine);
    layout->addWidget(texts, 1);
    auto* remove = new IconButton(Icon::close, 20, 32, QStringLiteral("Remove"));
    remove->setObjectName(QStringLiteral("checklist.remove"));
    remove->onPressed = [this, key] { removeItem(key); };
    layout->addWidget(remove, 0, Qt::AlignTop);
    // Overwrites an earlier entry with the same key, as happens when a line's tick state has
    // changed.
    _sec->parts.rows[key] = r;
}

// Brings an existing row up to date. The index goes into the object name alone, and it is set each
// time because moving one line shifts others.
void NewTaskScreen::updateRow(int index, const Item& item)
{
    // The entry must have been made by makeRow() before: operator[] would otherwise add an empty
    // one, whose null widgets are used on the next line.
    Sections::Row& r = _sec->parts.rows[item.key];
    r.row->setObjectName("checklist.item:" + QString::number(index));
    r.shown->setText(item.text);
    r.text->setAccessibleName(item.text);
    const bool owned = perPerson(*_s);
    r.ownerLine->setVisible(owned);
    // The owner's content is left as it was while hidden. The stored key still describes it, so it
    // is compared correctly when the items become personal again.
    if (!owned)
        return;
    const bool hasOwner = item.ownerId.has_value();
    const QString ownerLabel =
        !hasOwner ? QStringLiteral("For anyone") : nameOf(*item.ownerId, _sec->myId, _sec->members);
    const QString full = hasOwner ? fullNameOf(*item.ownerId, _sec->members) : QString();
    // Includes both names, not just the id, so the button is drawn again when the members load and
    // a name becomes known.
    const QString shownKey = item.ownerId.value_or(QString()) + u'|' + ownerLabel + u'|' + full;
    r.owner->setAccessibleName(ownerLabel);
    if (shownKey == r.ownerShown)
        return;
    r.ownerShown = shownKey;
    r.owner->clearShown();
    if (hasOwner)
        r.owner->addShown(
            new Avatar({.name = full.isEmpty() ? ownerLabel : full, .ownerId = *item.ownerId, .size = 22}));
    else
        r.owner->addShown(new IconView(Icon::groups, 16, [](const VeColors& colours) { return colours.muted; }));
    r.owner->addShown(
        new VText({.text = ownerLabel, .style = ts(this, {.size = 13, .height = 18, .weight = 600}), .maxLines = 1}));
}

// Keeps the checklist card and reconciles its rows with the items in the state: rows of lines
// still there are reused, so a rename or a move does not rebuild the list.
void NewTaskScreen::syncChecklist()
{
    Sections::Parts& p = _sec->parts;
    if (!p.checklistCard) {
        p.modeTitle =
            new VText(QStringLiteral("How is it shared?"), ts(this, {.size = 15, .height = 20, .weight = 600}));
        const auto card = [this, &p](const QString& mode, const QString& title, const QString& about) {
            return valueCard(p.mode, "taskForm.mode.", mode, title, about, [this](const QString& v) {
                _s->checklistMode = v;
                schedule();
            });
        };
        p.modeCards = pairRow(card("common", "Common", "Anyone ticks any item"),
                              card("per_person", "Each person", QStringLiteral("Items can be one person’s")));
        p.list = new DragList([this](int from, int drop) { moveItem(from, drop); });
        auto* add = new IconButton(Icon::add, 22, 44, QStringLiteral("Add item"), true);
        add->setObjectName(QStringLiteral("checklist.add"));
        add->onPressed = [this] { addItem(); };
        auto* addRow = new QWidget;
        auto* row = new QHBoxLayout(addRow);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        row->addWidget(_newItemField, 1, Qt::AlignVCenter);
        row->addWidget(add, 0, Qt::AlignVCenter);
        // Shown explicitly, because Qt hides a widget when setParent() is called on it, as
        // rebuild() does to this field on a theme change.
        _newItemField->show();
        p.hint = new VText(QString(), ts(this, {.size = 13, .height = 18, .color = VeContext::c(this).muted}));
        p.checklistCard = new FoldCard(Icon::checklist, QString(), false,
                                       [this] {
                                           Sections::Parts& now = _sec->parts;
                                           // A visible focus ring means the header was opened with
                                           // the keyboard. Only then does the focus go on to the
                                           // field; after a mouse click it stays put.
                                           const bool keyboard =
                                               now.checklistCard && now.checklistCard->header()->showsFocusRing();
                                           _s->showChecklist = !_s->showChecklist;
                                           // The card itself has not changed yet, so isOpen()
                                           // still gives the state before the press. A card held
                                           // open by its lines does not send the focus away.
                                           if (keyboard && !now.checklistCard->isOpen())
                                               _sec->focusNext = _newItemField;
                                           schedule();
                                       },
                                       {p.modeTitle, p.modeCards, p.list, addRow, p.hint});
        p.checklistCard->setObjectName(QStringLiteral("taskForm.checklistCard"));
        _sec->checklist->set(p.checklistCard);
    }
    const int lines = int(_s->items.size());
    p.checklistCard->setTitle(checklistTitle(lines));
    // A checklist with lines is open whatever the flag says, so existing items cannot be folded
    // out of sight.
    p.checklistCard->setOpen(_s->showChecklist || lines > 0);
    const bool shared = _s->people.size() >= 2;
    p.modeTitle->setVisible(shared);
    p.modeCards->setVisible(shared);
    chooseIn(p.mode, _s->checklistMode);

    // The rows of lines still there stay; new lines join, gone ones go.
    QList<QWidget*> rows;
    QList<QWidget*> handles;
    std::set<quint64> present;
    for (int i = 0; i < lines; ++i) {
        const Item& item = _s->items[i];
        auto it = p.rows.find(item.key);
        // A row is made when the line is new, when its widget has been destroyed, or when its tick
        // state differs from the one it was drawn with. In other cases the update below is enough.
        if (it == p.rows.end() || !it->second.row || it->second.done != item.done)
            makeRow(item);
        updateRow(i, item);
        const Sections::Row& r = p.rows[item.key];
        rows << r.row;
        handles << r.handle;
        present.insert(item.key);
    }
    // Done after the loop, when every key still in use has been collected. It drops the entries of
    // removed lines; the list learns of the change from arrange(), which is given just the present
    // rows.
    std::erase_if(p.rows, [&present](const auto& entry) { return !present.contains(entry.first); });
    p.list->arrange(rows, handles);
    p.list->setVisible(lines > 0);
    p.hint->setVisible(lines > 0);
    p.hint->setText(perPerson(*_s) ? QStringLiteral(
                        "Tap an item to rename it, drag the handle to move it, tap the person to change whose it is.")
                                   : QStringLiteral("Tap an item to rename it, drag the handle to move it."));
}

void NewTaskScreen::syncDetails()
{
    Sections::Parts& p = _sec->parts;
    if (!p.detailsCard) {
        p.detailsCard = new FoldCard(Icon::notes, QStringLiteral("More details (optional)"), false,
                                     [this] {
                                         Sections::Parts& now = _sec->parts;
                                         const bool keyboard =
                                             now.detailsCard && now.detailsCard->header()->showsFocusRing();
                                         _s->showDetails = !_s->showDetails;
                                         // Reads the flag that was just turned, since this card
                                         // opens by the flag alone, unlike the checklist card with
                                         // its lines.
                                         if (keyboard && _s->showDetails)
                                             _sec->focusNext = _detailsField;
                                         schedule();
                                     },
                                     {_detailsField});
        p.detailsCard->setObjectName(QStringLiteral("taskForm.detailsCard"));
        _sec->details->set(p.detailsCard);
        _detailsField->show();
    }
    p.detailsCard->setOpen(_s->showDetails);
}

// ---- Actions

void NewTaskScreen::tapWhen(const QString& key)
{
    // Tapping this pill chooses nothing yet. The state changes in pickDay() after a day is picked,
    // so closing the calendar leaves the earlier choice.
    if (key == QLatin1String("pick")) {
        start(&NewTaskScreen::pickDay);
        return;
    }
    // The namespace is written out because the plain name would find this very method instead of
    // the rule function.
    task::tapWhen(*_s, key, dayFor(key, platform::time::today()));
    _draft->chose();
    schedule();
}

QCoro::Task<> NewTaskScreen::pickDay()
{
    const QPointer<NewTaskScreen> self(this);
    const QDate today = platform::time::today();
    // Days before today are not on offer. The calendar opens at the day already set, or at today.
    sheets::DayBounds bounds{.first = today};
    const std::optional<QDate> day = co_await sheets::pickDay(self, self->_s->dueDay.value_or(today), bounds);
    if (!self || !day)
        co_return;
    task::tapWhen(*self->_s, QStringLiteral("pick"), *day);
    self->schedule();
}

QCoro::Task<> NewTaskScreen::pickTime()
{
    const QPointer<NewTaskScreen> self(this);
    // Opens at the time already set, or at 17:30 when there is none.
    const std::optional<QTime> t = co_await sheets::pickTime(self, self->_s->time.value_or(QTime(17, 30)));
    if (!self || !t)
        co_return;
    // Built from hour and minute alone, so seconds from the picker do not get into the due time.
    self->_s->time = QTime(t->hour(), t->minute());
    self->schedule();
}

// Serves both Enter in the field and the add button. Spaces around the text are cut, and a blank
// line adds nothing and leaves the field as it is.
void NewTaskScreen::addItem()
{
    const QString text = _newItem->text().trimmed();
    if (text.isEmpty())
        return;
    _s->addLine(text);
    _newItem->clear();
    _draft->chose();
    schedule();
}

// Both numbers come from the drag list and go unchanged to the rule function, which moves the item
// in the state. The item's key moves with it, so the next drawing finds its row again.
void NewTaskScreen::moveItem(int from, int drop)
{
    task::moveItem(_s->items, from, drop);
    _draft->chose();
    schedule();
}

namespace {

// The pointer leads into the list and is good until the list changes. Code that waits for an
// answer must look the item up again afterwards. Null means the line is gone.
Item* itemByKey(State& s, quint64 key)
{
    for (Item& item : s.items)
        if (item.key == key)
            return &item;
    return nullptr;
}

} // namespace

QCoro::Task<> NewTaskScreen::renameItem(quint64 key)
{
    const QPointer<NewTaskScreen> self(this);
    const Item* item = itemByKey(*self->_s, key);
    if (!item)
        co_return;
    // Takes a copy of the text for the sheet, and the item pointer is not used after the wait.
    sheets::AskTextOptions textOptions{.initial = item->text};
    const std::optional<QString> text = co_await sheets::askText(self, QStringLiteral("Save"), QStringLiteral("Item"),
                                                                 QStringLiteral("Rename the item"), textOptions);
    if (!self || !text || text->trimmed().isEmpty())
        co_return;
    // The line may have been removed or moved while the sheet was open. Looking it up by key finds
    // the right one, or nothing, and then the new text is dropped.
    if (Item* now = itemByKey(*self->_s, key)) {
        now->text = text->trimmed();
        self->_draft->chose();
        self->schedule();
    }
}

QCoro::Task<> NewTaskScreen::removeItem(quint64 key)
{
    const QPointer<NewTaskScreen> self(this);
    const Item* item = itemByKey(*self->_s, key);
    if (!item)
        co_return;
    // A line without a tick goes at once. A ticked one holds work already reported, so the person
    // is asked first and told who ticked it when that is known.
    if (item->done) {
        const QString about = (item->doneBy ? "It was ticked by " + core::format::firstName(*item->doneBy) + "."
                                            : QStringLiteral("It was ticked."))
            + QStringLiteral(" It is removed from the checklist for everyone.");
        sheets::ConfirmOptions confirmOptions{.about = about, .danger = true};
        const bool yes =
            co_await sheets::confirm(self, QStringLiteral("Remove"),
                                     QStringLiteral("Remove “") + item->text + QStringLiteral("”?"), confirmOptions);
        if (!self || !yes)
            co_return;
    }
    // Removed by key and not through the pointer from before, which may no longer be good after
    // the question.
    self->_s->items.removeIf([key](const Item& i) { return i.key == key; });
    self->_draft->chose();
    self->schedule();
}

QCoro::Task<> NewTaskScreen::chooseOwner(quint64 key)
{
    const QPointer<NewTaskScreen> self(this);
    const Item* item = itemByKey(*self->_s, key);
    if (!item)
        co_return;
    // An empty string stands for "anyone" in the sheet, because a choice needs a value. It is
    // turned back into "no owner" when the answer comes.
    QList<sheets::Choice<QString>> choices{{.value = QString(),
                                            .label = QStringLiteral("For anyone on the task"),
                                            .leading = new IconTile({.icon = Icon::groups, .size = 36})}};
    // Only people chosen for the task are offered, so the list follows the state of the people
    // box.
    for (const QString& id : self->_s->people) {
        const QString full = fullNameOf(id, self->_sec->members);
        choices.append({.value = id,
                        .label = id == self->_sec->myId ? QStringLiteral("Me") : full,
                        .leading = new Avatar({.name = full, .ownerId = id, .size = 32})});
    }
    sheets::PickOneOptions<QString> pickOptions{.selected = item->ownerId.value_or(QString())};
    const std::optional<QString> answer = co_await sheets::pickOne<QString>(
        self, choices, QStringLiteral("Whose item is “") + item->text + QStringLiteral("”?"), pickOptions);
    if (!self || !answer)
        co_return;
    if (Item* now = itemByKey(*self->_s, key)) {
        // An empty answer clears the owner. It differs from no answer at all, which was dealt with
        // above and leaves the owner as it was.
        now->ownerId = answer->isEmpty() ? std::nullopt : std::optional(*answer);
        self->schedule();
    }
}

QCoro::Task<> NewTaskScreen::choosePeople()
{
    const QPointer<NewTaskScreen> self(this);
    // Named, not defaulted: a default options struct is made inside the awaited call.
    people_picker::PickOptions pickerOptions;
    const std::optional<QStringList> ids = co_await people_picker::pickPeople(
        self, self->_sec->myId, self->_sec->members, self->_s->people, QStringLiteral("Who does it?"), pickerOptions);
    if (!self || !ids)
        co_return;
    // The rule function takes the new list instead of a plain assignment, because other fields of
    // the state depend on who does the task.
    task::choosePeople(*self->_s, *ids);
    self->schedule();
}

QCoro::Task<> NewTaskScreen::chooseChecker()
{
    const QPointer<NewTaskScreen> self(this);
    State& s = *self->_s;
    QStringList chosen;
    // What the picker shows as chosen: nobody when the task goes unchecked, otherwise the checker,
    // or the giver when none was named. This is the same default that syncChecks() draws.
    if (!s.noCheck)
        chosen = {s.checkerId.value_or(giverId(s, self->_sec->myId))};
    const QStringList people = s.people;
    // One person at most, and those doing the task are left out of the list, since they may not
    // check their own work.
    people_picker::PickOptions pickerOptions{
        .about = QStringLiteral("They approve the work when it is finished. People doing it cannot check it."),
        .hide = QSet<QString>(people.begin(), people.end()),
        .many = false,
        .none = QStringLiteral("Nobody: done when finished")};
    const std::optional<QStringList> ids = co_await people_picker::pickPeople(
        self, self->_sec->myId, self->_sec->members, chosen, QStringLiteral("Who checks it?"), pickerOptions);
    // Only a missing answer counts as closing the picker. An empty list is an answer and goes on
    // to the rule function.
    if (!self || !ids)
        co_return;
    task::chooseChecker(*self->_s, *ids, self->_sec->myId);
    self->schedule();
}

QCoro::Task<> NewTaskScreen::chooseProject()
{
    const QPointer<NewTaskScreen> self(this);
    QList<sheets::Choice<QString>> choices;
    for (const Project& p : self->_sec->projects)
        choices.append(
            {.value = p.id, .label = p.name, .sub = p.client.isEmpty() ? std::nullopt : std::optional(p.client)});
    sheets::PickOneOptions<QString> pickOptions{.selected = self->_s->project};
    const std::optional<QString> id =
        co_await sheets::pickOne<QString>(self, choices, QStringLiteral("Which project?"), pickOptions);
    if (!self || !id)
        co_return;
    self->_s->project = *id;
    // A step belongs to one project, so the old one must not stay with the new project. It is
    // cleared even if the same project was chosen again.
    self->_s->step.reset();
    self->schedule();
}

QCoro::Task<> NewTaskScreen::chooseStep()
{
    const QPointer<NewTaskScreen> self(this);
    QList<sheets::Choice<QString>> choices;
    for (const PlanStep& st : openSteps(self->_sec->steps))
        choices.append({.value = st.id, .label = st.name, .sub = trackWord(st.track)});
    // The "Change the step" link leads here without a test of its own, so an empty list ends
    // quietly instead of opening an empty sheet.
    if (choices.isEmpty())
        co_return;
    sheets::PickOneOptions<QString> pickOptions{.selected = self->_s->step};
    const std::optional<QString> id =
        co_await sheets::pickOne<QString>(self, choices, QStringLiteral("Which step?"), pickOptions);
    if (!self || !id)
        co_return;
    self->_s->step = *id;
    self->schedule();
}

// ---- Saving

QCoro::Task<> NewTaskScreen::save() { return runSave(); }

// Checks the form, then either hands over to saveChanges() or posts a new task followed by its
// reminders. The order is fixed: reminders need the id that the server gives the task.
QCoro::Task<> NewTaskScreen::runSave()
{
    const QPointer<NewTaskScreen> self(this);
    // Holds the state for the whole save, so it can be read and written even when the form has
    // been closed during a wait.
    const std::shared_ptr<State> s = self->_s;
    // A task is given once: the form leaves after it, and a press meanwhile sends nothing.
    if (s->busy || self->_draft->isSent())
        co_return;
    // Messages from an earlier attempt go first, so the form shows those of this attempt alone.
    s->error.reset();
    const platform::state::Async<QList<Project>> projects = self->_ref->read(projectsProvider(kActive));
    // Checks that can be made without the server. Being told whether the projects have loaded lets
    // it tell an empty list from an unknown one. A refusal is shown at its fields and nothing is
    // sent.
    if (std::optional<core::ApiError> refused = refuseNew(*s, projects.valueOr({}), projects.hasValue())) {
        s->error = std::move(refused);
        self->schedule();
        co_return;
    }
    self->schedule();
    // Taken while the form surely exists; the requests below work from it and not from the form's
    // own link.
    Doing::Taken doing = Doing::take(*self->_ref);
    if (s->editing()) {
        co_await self->saveChanges(std::move(doing));
        co_return;
    }
    const QString orgId = self->_ref->read(core::orgIdProvider);
    // Named before the wait: this compiler frees temporaries made inside an awaited call twice.
    std::optional<QString> place = newTaskProject(*s);
    QJsonObject body = newTaskBody(*s);
    // General work is sent without a project, even if one chosen earlier is still in the state.
    std::optional<QString> projectId = s->general ? std::nullopt : s->project;
    QString id;
    try {
        id = co_await postNewTask(doing, orgId, std::move(place), std::move(body), std::move(projectId));
    } catch (const core::ApiError& e) {
        // The error is put into the state for the fields to show. If it concerns nothing but
        // fields, that is enough and the coroutine ends normally; otherwise it is thrown on, so
        // that the caller can report what no field would show.
        if (self) {
            s->error = e;
            self->schedule();
        }
        if (e.onlyFields())
            co_return;
        throw;
    }
    std::optional<QDateTime> moment = reminderMoment(*s);
    QList<int> offsets = reminderOffsets(*s);
    // Refused reminders come back as a list, not as an exception: the task already exists by then,
    // so they go into the closing message.
    const QStringList refused = co_await reminders::saveReminders(doing, id, std::move(moment), std::move(offsets));
    if (!self)
        co_return;
    // Marked as sent before the form is left. The test at the top of this method relies on it to
    // let a task be given once.
    self->_draft->sent();
    kit::toast(self, savedText(QStringLiteral("Task given"), refused));
    wide::leave(self);
}

// Saves an edit: first the changed fields, then the reminders. If the first request throws, the
// reminders are not sent, and the form stays open with the error.
QCoro::Task<> NewTaskScreen::saveChanges(Doing::Taken doing)
{
    const QPointer<NewTaskScreen> self(this);
    const std::shared_ptr<State> s = self->_s;
    // Takes the action away from the save button at the next drawing and stops runSave() at its
    // first test. Every way out of this method has to clear it, or the form could not be saved
    // again.
    s->busy = true;
    self->schedule();
    QStringList refused;
    try {
        co_await sendChanges(doing, s);
        QString taskId = s->task->id;
        std::optional<QDateTime> moment = reminderMoment(*s);
        QList<int> offsets = reminderOffsets(*s);
        refused = co_await reminders::saveReminders(doing, std::move(taskId), std::move(moment), std::move(offsets));
    } catch (const core::ApiError& e) {
        // Cleared whether or not the form still exists, as the state is held by this coroutine.
        // The form itself is touched only after the test below.
        s->busy = false;
        if (self) {
            s->error = e;
            self->schedule();
        }
        if (e.onlyFields())
            co_return;
        throw;
    } catch (...) {
        // Other kinds of failure have no field to be shown at. They free the button and are thrown
        // on.
        s->busy = false;
        if (self)
            self->schedule();
        throw;
    }
    s->busy = false;
    // The changes are saved at this point. What remains concerns the form alone, so a closed one
    // ends here without a message.
    if (!self)
        co_return;
    self->_draft->sent();
    kit::toast(self, savedText(QStringLiteral("Task saved"), refused));
    wide::leave(self);
}

} // namespace screens::task
