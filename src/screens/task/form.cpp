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
#include "pieces/avatar.h"
#include "kit/foundation/layouts.h"
#include "kit/holder.h"
#include "kit/inputs.h"
#include "kit/keep.h"
#include "kit/kit.h"
#include "api/models/tasks.h"
#include "api/models/projects.h"
#include "kit/loaded.h"
#include "pieces/people_picker.h"
#include "pieces/rebuilding.h"
#include "pieces/screen.h"
#include "kit/sheets.h"
#include "kit/wide.h"

namespace screens::task {

using namespace core;
using namespace kit;
using namespace data;
using namespace data::reads;
using namespace kit::foundation;
using namespace pieces;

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

QString timeText(QTime t) { return QLocale().toString(t, QLocale::ShortFormat); }

// A link at the start of its line, not stretched across it.
QWidget* leftAligned(QWidget* link)
{
    auto* holder = new QWidget;
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(link);
    row->addStretch(1);
    return holder;
}

} // namespace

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

    QList<Holder*> first() const { return {what, kind, project, place}; }
    QList<Holder*> second() const { return {who, takePart, checks, when, priority, checklist, details}; }

    // What the last drawing read.
    QString myId;
    QList<Membership> members;
    QList<Project> projects;
    bool projectsLoaded = false;
    QList<PlanStep> steps;
};

QWidget* newTaskScreen(NewTaskArgs args) { return new NewTaskScreen(std::move(args)); }

NewTaskScreen::NewTaskScreen(Args args, QWidget* parent)
    : QWidget(parent), _args(std::move(args)), _sec(std::make_unique<Sections>())
{
    setObjectName(QStringLiteral("NewTaskScreen"));
    _draft = new unsent::Draft(this);
    _s = std::make_shared<State>(
        presetNew({.project = _args.project, .step = _args.step, .quotation = _args.quotation, .id = _args.task}));
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(0, 0, 0, 0);

    _title = new TextController({}, this);
    _details = new TextController({}, this);
    _newItem = new TextController({}, this);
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
        line->setProperty(kit::foundation::kTakesEnter, true);
    }

    // The watches are taken again inside the container's call: what a call leaves unwatched is
    // let go, and the drawing itself waits for the next turn.
    _ref = scaffold::link(this, [this] {
        watchData();
        schedule();
    });
    if (!_ref)
        throw std::logic_error("NewTaskScreen needs the state container");
    kit::onThemeChange(this, [this] { schedule(); });

    if (_s->editing()) {
        showLoading();
        load();
    } else {
        showForm();
    }
}

NewTaskScreen::~NewTaskScreen() = default;

QWidget* NewTaskScreen::closeButton()
{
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
    if (_page)
        _page->deleteLater();
    _page = new Screen({.title = QStringLiteral("Edit task"), .children = {holder}, .leading = closeButton()});
    _column->addWidget(_page);
}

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
    retry->setOnPressed([this] {
        showLoading();
        load();
    });
    col->addWidget(retry, 0, Qt::AlignHCenter);
    if (_page)
        _page->deleteLater();
    _page = new Screen({.title = QStringLiteral("Edit task"), .children = {holder}, .leading = closeButton()});
    _column->addWidget(_page);
}

QCoro::Task<> NewTaskScreen::load()
{
    const QPointer<NewTaskScreen> self(this);
    try {
        std::shared_ptr<Api> api = Doing::api(*self->_ref);
        QString taskId = *self->_args.task;
        const QJsonValue reply = co_await writes::tasks::fetch(std::move(api), std::move(taskId));
        if (!self)
            co_return;
        const api::models::TaskDetail task = api::models::TaskDetail::fromJson(reply.toObject());
        fill(*self->_s, task);
        self->_title->setText(self->_s->title);
        self->_details->setText(self->_s->details);
        self->showForm();
    } catch (const std::exception& e) {
        qWarning("task form: the task did not load: %s", e.what());
        if (self)
            self->showLoadError(std::current_exception());
    } catch (...) {
        if (self)
            self->showLoadError(std::current_exception());
    }
}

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

    _saveButton = new ActionButton({.label = QStringLiteral("Give task")});
    _saveButton->setObjectName(QStringLiteral("taskForm.save"));
    kit::foundation::pressOnEnter(this, _saveButton);
    _screen = new Screen({.title = _s->editing() ? QStringLiteral("Edit task") : QStringLiteral("New task"),
                          .children = {_body},
                          .footer = new FootBar({.buttons = {_saveButton}}),
                          .gap = 22,
                          .leading = closeButton()});
    if (_page)
        _page->deleteLater();
    _page = _screen;
    _column->addWidget(_screen);
    kit::followWide(this, [this](bool) { schedule(); });
    arrange();
    rebuild();
}

void NewTaskScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    schedule();
}

void NewTaskScreen::schedule()
{
    if (_scheduled)
        return;
    _scheduled = true;
    QTimer::singleShot(0, this, [this] {
        _scheduled = false;
        if (_screen)
            rebuild();
    });
}

void NewTaskScreen::arrange()
{
    if (!_screen)
        return;
    _screen->updateForm();
    const bool two = _screen->form() == Screen::Form::dialog;
    if (two == _twoColumns && _left->layout()->count() > 0)
        return;
    _twoColumns = two;
    auto* left = static_cast<Col*>(_left);
    auto* right = static_cast<Col*>(_right);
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
    if (!_screen)
        return;
    const platform::state::Async<QList<Membership>> members = _ref->watch(membersProvider);
    const platform::state::Async<QList<Project>> projects = _ref->watch(projectsProvider(kActive));
    _sec->myId = _ref->watch(myIdProvider);
    _sec->members = members.valueOr({});
    _sec->projects = projects.valueOr({});
    _sec->projectsLoaded = projects.hasValue();
    _sec->steps = _s->project ? _ref->watch(stepsProvider(*_s->project)).valueOr({}) : QList<PlanStep>{};
}

void NewTaskScreen::rebuild()
{
    keep::Place place(this);
    watchData();
    arrange();
    if (_s->editing()) {
        _sec->kind->set({});
        _sec->project->set({});
        fillPlace();
    } else {
        _sec->place->set({});
        fillKind();
        fillProject();
    }
    fillWhat();
    fillWho();
    fillTakePart();
    fillChecks();
    fillWhen();
    fillPriority();
    fillChecklist();
    fillDetails();

    const bool edit = _s->editing();
    _saveButton->setFields({.label = footerLabel(*_s, _sec->myId, _sec->members),
                            .onPressed = _s->busy ? kit::Action{} : kit::Action([this] { return save(); }),
                            .icon = edit ? Icon::check : Icon::send});
}

void NewTaskScreen::start(QCoro::Task<> (NewTaskScreen::*action)())
{
    kit::attempt(this, [this, action] { return (this->*action)(); });
}

// ---- Sections

void NewTaskScreen::fillWhat()
{
    _titleField->setError(_s->error ? _s->error->field(QStringLiteral("title")) : std::nullopt);
    _sec->what->set({label(QStringLiteral("What needs to be done?")), _titleField});
}

void NewTaskScreen::fillKind()
{
    auto kindCard = [this](bool general, const QString& title, Icon icon) {
        auto* card =
            new ChoiceCard({.title = title, .icon = icon, .chosen = _s->general == general, .onTap = [this, general] {
                                _s->general = general;
                                schedule();
                            }});
        card->setObjectName(general ? QStringLiteral("taskForm.kind.general")
                                    : QStringLiteral("taskForm.kind.project"));
        return card;
    };
    _sec->kind->set({label(QStringLiteral("Kind of work")),
                     pairRow(kindCard(false, QStringLiteral("Project work"), Icon::folder),
                             kindCard(true, QStringLiteral("General work"), Icon::work))});
}

void NewTaskScreen::fillProject()
{
    if (_s->general) {
        _sec->project->set({});
        return;
    }
    const std::optional<ApiError>& err = _s->error;
    const Project* chosen = findProject(_sec->projects, _s->project);
    auto* projectBox = pickerBox(Icon::folder, chosen ? chosen->name : QStringLiteral("Choose a project"),
                                 chosen ? std::optional(chosen->client) : std::nullopt, !chosen,
                                 [this] { start(&NewTaskScreen::chooseProject); });
    projectBox->setObjectName(QStringLiteral("taskForm.projectBox"));
    QList<QWidget*> kids{label(QStringLiteral("Project")), projectBox,
                         errorLine(err ? err->field(QStringLiteral("project")) : std::nullopt, false, projectBox)};
    if (showsStepBox(*_s, _sec->projects, _sec->steps)) {
        const bool internal = chosen && chosen->kind == QLatin1String("internal");
        const PlanStep* step = nullptr;
        for (const PlanStep& st : _sec->steps)
            if (_s->step && st.id == *_s->step)
                step = &st;
        const bool canOpen = !openSteps(_sec->steps).isEmpty();
        auto* stepBox = pickerBox(Icon::format_list_bulleted, step ? step->name : QStringLiteral("Choose a step"),
                                  step ? std::optional(trackWord(step->track)) : std::nullopt, !step, [this, canOpen] {
                                      if (canOpen)
                                          start(&NewTaskScreen::chooseStep);
                                  });
        stepBox->setObjectName(QStringLiteral("taskForm.stepBox"));
        auto* stepLabel = label(internal ? QStringLiteral("Step (optional)") : QStringLiteral("Step"));
        stepLabel->setObjectName(QStringLiteral("taskForm.stepLabel"));
        kids << stepLabel << stepBox
             << errorLine(err ? err->field(QStringLiteral("step_id")) : std::nullopt, false, stepBox);
    }
    _sec->project->set(kids);
}

void NewTaskScreen::fillPlace()
{
    const api::models::TaskDetail& task = *_s->task;
    const VeColors& c = VeContext::c(this);
    QString where = task.project.name;
    if (task.step) {
        QString stepName = task.step->name;
        for (const PlanStep& st : _sec->steps)
            if (_s->step && st.id == *_s->step)
                stepName = st.name;
        where += QStringLiteral(" · ") + stepName;
    }
    auto* heading = new VText(task.step ? QStringLiteral("Project") : QStringLiteral("Kind of work"),
                              ts(this, {.size = 16, .height = 22, .weight = 600}));
    auto* text = new VText(where, ts(this, {.size = 16, .height = 22, .color = c.ink}));
    text->setObjectName(QStringLiteral("taskForm.placeText"));
    QList<QWidget*> kids{heading, text};
    if (offersStepChange(*_s, _sec->steps)) {
        auto* link = new LinkText(
            {.text = QStringLiteral("Change the step"), .onTap = [this] { start(&NewTaskScreen::chooseStep); }});
        link->setObjectName(QStringLiteral("taskForm.changeStep"));
        kids << leftAligned(link);
    }
    kids << errorLine(_s->error ? _s->error->field(QStringLiteral("step_id")) : std::nullopt);
    _sec->place->set(kids);
}

void NewTaskScreen::fillWho()
{
    const std::optional<ApiError>& err = _s->error;
    std::optional<QString> message;
    if (err) {
        message = err->field(QStringLiteral("assignee_id"));
        if (!message)
            message = err->field(QStringLiteral("co_worker_ids"));
    }
    auto* box = new BoxButton(message.has_value());
    box->setObjectName(QStringLiteral("taskForm.people"));
    box->setAccessibleName(_s->people.isEmpty() ? QStringLiteral("Who does it? Nobody chosen")
                                                : "Who does it? " + QString::number(_s->people.size()) + " chosen");
    box->onPressed = [this] { start(&NewTaskScreen::choosePeople); };
    if (_s->people.isEmpty()) {
        box->addShown(new VText({.text = QStringLiteral("Choose people"),
                                 .style = ts(this, {.size = 16, .height = 22, .color = VeContext::c(this).muted}),
                                 .maxLines = 1}),
                      1);
    } else {
        auto* chips = new QWidget;
        auto* flow = new FlowLayout(8, 8, chips);
        flow->setContentsMargins(0, 0, 0, 0);
        for (const QString& id : _s->people) {
            flow->addWidget(
                new PersonChip(id, fullNameOf(id, _sec->members), nameOf(id, _sec->myId, _sec->members), [this, id] {
                    _s->people.removeAll(id);
                    peopleChanged(*_s);
                    schedule();
                }));
        }
        box->row()->addWidget(chips, 1, Qt::AlignVCenter);
    }
    box->addEnd();
    _sec->who->set({label(QStringLiteral("Who does it?"), QStringLiteral("Everyone you choose works on it together.")),
                    box, errorLine(message, true, box)});
}

void NewTaskScreen::fillTakePart()
{
    if (_s->people.size() < 2) {
        _sec->takePart->set({});
        return;
    }
    auto card = [this](const QString& value, const QString& title, const QString& about) {
        auto* c = new ChoiceCard(
            {.title = title, .explanation = about, .chosen = _s->takePart == value, .onTap = [this, value] {
                 _s->takePart = value;
                 schedule();
             }});
        c->setObjectName("taskForm.takePart." + value);
        return c;
    };
    _sec->takePart->set(
        {label(QStringLiteral("Who must take part?")),
         pairRow(card("everyone", "Everyone does their part", "Each person starts it and sends it to check"),
                 card("any", "Any one of them can do it", "The first to start does it for all"))});
}

void NewTaskScreen::fillChecks()
{
    const VeColors& c = VeContext::c(this);
    const std::optional<QString> message = _s->error ? _s->error->field(QStringLiteral("checker_id")) : std::nullopt;
    const std::optional<QString> text = checkerText(*_s, _sec->myId, _sec->members);
    auto* box = new BoxButton(message.has_value());
    box->setObjectName(QStringLiteral("taskForm.checker"));
    box->onPressed = [this] { start(&NewTaskScreen::chooseChecker); };
    if (_s->noCheck)
        box->addShown(new IconTile({.icon = Icon::do_not_disturb, .size = 36}));
    else if (!text)
        box->addShown(new IconTile({.icon = Icon::person_search, .size = 36}));
    else
        box->addShown(
            new Avatar({.name = *text, .ownerId = _s->checkerId.value_or(giverId(*_s, _sec->myId)), .size = 36}));
    auto* shown = new VText(
        {.text = text.value_or(QStringLiteral("Choose who checks it")),
         .style = ts(this, {.size = 16, .height = 22, .weight = text ? 600 : 400, .color = text ? c.ink : c.muted}),
         .maxLines = 1});
    shown->setObjectName(QStringLiteral("taskForm.checkerText"));
    box->addShown(shown, 1);
    box->addEnd();
    box->setAccessibleName("Who checks it? " + text.value_or(QString()));
    QList<QWidget*> kids{label(QStringLiteral("Who checks it?")), box, errorLine(message, false, box)};
    if (const std::optional<QString> note = doerNote(*_s, _sec->myId)) {
        auto* info = new InfoBox(
            {.icon = Icon::info,
             .text = *note,
             .sub = QStringLiteral(
                 "Choose someone else to check it. Without a checker it is done as soon as it is finished."),
             .tone = QStringLiteral("amber")});
        info->setObjectName(QStringLiteral("taskForm.doerNote"));
        kids << info;
    }
    _sec->checks->set(kids);
}

void NewTaskScreen::fillWhen()
{
    auto pill = [this](const QString& key, const QString& text, Icon icon = Icon::none) {
        auto* p = new WhenPill(text, icon, _s->dueChoice == key, [this, key] { tapWhen(key); });
        p->setObjectName("taskForm.when." + key);
        return p;
    };
    const QString pickText =
        _s->dueChoice == QLatin1String("pick") && _s->dueDay ? format::day(*_s->dueDay) : QStringLiteral("Pick a date");
    QList<QWidget*> kids{label(QStringLiteral("By when?")),
                         equalRow({pill("today", "Today"), pill("tomorrow", "Tomorrow")}),
                         equalRow({pill("week", "This week"), pill("pick", pickText, Icon::calendar_today)})};
    if (_s->dueDay) {
        auto* link = new LinkText({.text = _s->time ? "At " + timeText(*_s->time) : QStringLiteral("+ Add a time"),
                                   .onTap = [this] { start(&NewTaskScreen::pickTime); }});
        link->setObjectName(QStringLiteral("taskForm.time"));
        kids << leftAligned(link);
    }
    kids << errorLine(_s->error ? _s->error->field(QStringLiteral("due_date")) : std::nullopt);
    if (_s->dueDay) {
        auto* remind = new Col({.gap = 8});
        remind->setContentsMargins(0, 4, 0, 0);
        remind->add(label(QStringLiteral("Remind"), QStringLiteral("An alert on the phone of everyone doing it.")));
        auto* chips = new RemindChips({.selected = _s->remindBefore,
                                       .time = _s->remindAt,
                                       .hasDueTime = _s->time.has_value(),
                                       .dueDay = _s->dueDay,
                                       .onToggle =
                                           [this](int minutes) {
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
        chips->setObjectName(QStringLiteral("taskForm.remind"));
        remind->add(chips);
        kids << remind;
    }
    _sec->when->set(kids);
}

void NewTaskScreen::fillPriority()
{
    auto* pills = new Pills<QString>({.items = {{"none", "Normal"}, {"high", "High"}, {"critical", "Critical"}},
                                      .selected = {_s->priority},
                                      .onTap =
                                          [this](const QString& v) {
                                              _s->priority = v;
                                              schedule();
                                          },
                                      .title = QStringLiteral("Priority")});
    pills->setObjectName(QStringLiteral("taskForm.priority.pills"));
    _sec->priority->set(pills);
}

QWidget* NewTaskScreen::itemRow(int index, const Item& item, DragList* list)
{
    const VeColors& c = VeContext::c(this);
    const quint64 key = item.key;
    auto* row = new QWidget;
    row->setObjectName("checklist.item:" + QString::number(index));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 5);
    layout->setSpacing(0);
    auto* handle = new IconView(Icon::drag_indicator, 20, [](const VeColors& colours) { return colours.muted; });
    handle->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    handle->setFixedSize(32, 32);
    handle->setToolTip(QStringLiteral("Drag to move"));
    handle->setCursor(Qt::SizeVerCursor);
    handle->setObjectName(QStringLiteral("checklist.handle"));
    layout->addWidget(handle, 0, Qt::AlignTop);
    auto* tick =
        new IconView(item.done ? Icon::check_box : Icon::check_box_outline_blank, 20, item.done ? c.primary : c.muted);
    layout->addWidget(tick, 0, Qt::AlignTop);
    layout->addSpacing(10);

    auto* texts = new Col({.gap = 0});
    auto* text = new Pressable;
    text->setObjectName(QStringLiteral("checklist.text"));
    text->setAccessibleName(item.text);
    text->onPressed = [this, key] { renameItem(key); };
    auto* textRow = new QVBoxLayout(text);
    textRow->setContentsMargins(0, 8, 0, 8);
    // A plain-text label: a ticked line is struck through, which the kit's text does not draw.
    auto* shown = new QLabel(item.text);
    shown->setTextFormat(Qt::PlainText);
    shown->setWordWrap(true);
    QFont font = ts(this, {.size = 15, .height = 22}).font();
    font.setStrikeOut(item.done);
    shown->setFont(font);
    QPalette pal = shown->palette();
    pal.setColor(QPalette::WindowText, item.done ? c.muted : c.ink);
    shown->setPalette(pal);
    shown->setAttribute(Qt::WA_TransparentForMouseEvents);
    textRow->addWidget(shown);
    texts->add(text);
    if (perPerson(*_s)) {
        const bool hasOwner = item.ownerId.has_value();
        const QString ownerLabel =
            !hasOwner ? QStringLiteral("For anyone") : nameOf(*item.ownerId, _sec->myId, _sec->members);
        auto* chip = new BoxButton;
        chip->setObjectName(QStringLiteral("checklist.owner"));
        chip->setToolTip(QStringLiteral("Whose item is it?"));
        chip->setAccessibleName(ownerLabel);
        chip->setMinimumHeight(30);
        chip->row()->setContentsMargins(8, 3, 10, 3);
        chip->row()->setSpacing(6);
        if (hasOwner) {
            const QString full = fullNameOf(*item.ownerId, _sec->members);
            chip->addShown(
                new Avatar({.name = full.isEmpty() ? ownerLabel : full, .ownerId = *item.ownerId, .size = 22}));
        } else {
            chip->addShown(new IconView(Icon::groups, 16, [](const VeColors& colours) { return colours.muted; }));
        }
        chip->addShown(new VText(
            {.text = ownerLabel, .style = ts(this, {.size = 13, .height = 18, .weight = 600}), .maxLines = 1}));
        chip->onPressed = [this, key] { chooseOwner(key); };
        auto* holder = new QWidget;
        auto* h = new QHBoxLayout(holder);
        h->setContentsMargins(0, 0, 0, 6);
        h->addWidget(chip);
        h->addStretch(1);
        texts->add(holder);
    }
    layout->addWidget(texts, 1);
    auto* remove = new IconButton(Icon::close, 20, 32, QStringLiteral("Remove"));
    remove->setObjectName(QStringLiteral("checklist.remove"));
    remove->onPressed = [this, key] { removeItem(key); };
    layout->addWidget(remove, 0, Qt::AlignTop);
    list->add(row, handle);
    return row;
}

void NewTaskScreen::fillChecklist()
{
    const int lines = int(_s->items.size());
    const bool open = _s->showChecklist || lines > 0;
    QList<QWidget*> kids;
    if (open) {
        if (_s->people.size() >= 2) {
            kids << new VText(QStringLiteral("How is it shared?"), ts(this, {.size = 15, .height = 20, .weight = 600}));
            auto card = [this](const QString& mode, const QString& title, const QString& about) {
                auto* c = new ChoiceCard(
                    {.title = title, .explanation = about, .chosen = _s->checklistMode == mode, .onTap = [this, mode] {
                         _s->checklistMode = mode;
                         schedule();
                     }});
                c->setObjectName("taskForm.mode." + mode);
                return c;
            };
            kids << pairRow(card("common", "Common", "Anyone ticks any item"),
                            card("per_person", "Each person", QStringLiteral("Items can be one person’s")));
        }
        if (lines > 0) {
            auto* list = new DragList([this](int from, int drop) { moveItem(from, drop); });
            for (int i = 0; i < lines; ++i)
                itemRow(i, _s->items[i], list);
            kids << list;
        }
        auto* add = new IconButton(Icon::add, 22, 44, QStringLiteral("Add item"), true);
        add->setObjectName(QStringLiteral("checklist.add"));
        add->onPressed = [this] { addItem(); };
        auto* addRow = new QWidget;
        auto* row = new QHBoxLayout(addRow);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        row->addWidget(_newItemField, 1, Qt::AlignVCenter);
        row->addWidget(add, 0, Qt::AlignVCenter);
        kids << addRow;
        if (lines > 0)
            kids << new VText(
                perPerson(*_s) ? QStringLiteral(
                    "Tap an item to rename it, drag the handle to move it, tap the person to change whose it is.")
                               : QStringLiteral("Tap an item to rename it, drag the handle to move it."),
                ts(this, {.size = 13, .height = 18, .color = VeContext::c(this).muted}));
    } else {
        _newItemField->setParent(this);
        _newItemField->hide();
    }
    auto* card = new FoldCard(
        Icon::checklist, checklistTitle(lines), open,
        [this] {
            _s->showChecklist = !_s->showChecklist;
            schedule();
        },
        kids);
    card->setObjectName(QStringLiteral("taskForm.checklistCard"));
    _newItemField->setVisible(open);
    _sec->checklist->set(card);
}

void NewTaskScreen::fillDetails()
{
    const bool open = _s->showDetails;
    if (!open) {
        _detailsField->setParent(this);
        _detailsField->hide();
    }
    auto* card = new FoldCard(
        Icon::notes, QStringLiteral("More details (optional)"), open,
        [this] {
            _s->showDetails = !_s->showDetails;
            schedule();
        },
        open ? QList<QWidget*>{_detailsField} : QList<QWidget*>{});
    card->setObjectName(QStringLiteral("taskForm.detailsCard"));
    _detailsField->setVisible(open);
    _sec->details->set(card);
}

// ---- Actions

void NewTaskScreen::tapWhen(const QString& key)
{
    if (key == QLatin1String("pick")) {
        start(&NewTaskScreen::pickDay);
        return;
    }
    task::tapWhen(*_s, key, dayFor(key, platform::time::today()));
    _draft->chose();
    schedule();
}

QCoro::Task<> NewTaskScreen::pickDay()
{
    const QPointer<NewTaskScreen> self(this);
    const QDate today = platform::time::today();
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
    const std::optional<QTime> t = co_await sheets::pickTime(self, self->_s->time.value_or(QTime(17, 30)));
    if (!self || !t)
        co_return;
    self->_s->time = QTime(t->hour(), t->minute());
    self->schedule();
}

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

void NewTaskScreen::moveItem(int from, int drop)
{
    task::moveItem(_s->items, from, drop);
    _draft->chose();
    schedule();
}

namespace {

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
    sheets::AskTextOptions textOptions{.initial = item->text};
    const std::optional<QString> text = co_await sheets::askText(self, QStringLiteral("Save"), QStringLiteral("Item"),
                                                                 QStringLiteral("Rename the item"), textOptions);
    if (!self || !text || text->trimmed().isEmpty())
        co_return;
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
    if (item->done) {
        const QString about = (item->doneBy ? "It was ticked by " + format::firstName(*item->doneBy) + "."
                                            : QStringLiteral("It was ticked."))
            + QStringLiteral(" It is removed from the checklist for everyone.");
        sheets::ConfirmOptions confirmOptions{.about = about, .danger = true};
        const bool yes =
            co_await sheets::confirm(self, QStringLiteral("Remove"),
                                     QStringLiteral("Remove “") + item->text + QStringLiteral("”?"), confirmOptions);
        if (!self || !yes)
            co_return;
    }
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
    QList<sheets::Choice<QString>> choices{{.value = QString(),
                                            .label = QStringLiteral("For anyone on the task"),
                                            .leading = new IconTile({.icon = Icon::groups, .size = 36})}};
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
    task::choosePeople(*self->_s, *ids);
    self->schedule();
}

QCoro::Task<> NewTaskScreen::chooseChecker()
{
    const QPointer<NewTaskScreen> self(this);
    State& s = *self->_s;
    QStringList chosen;
    if (!s.noCheck)
        chosen = {s.checkerId.value_or(giverId(s, self->_sec->myId))};
    const QStringList people = s.people;
    people_picker::PickOptions pickerOptions{
        .about = QStringLiteral("They approve the work when it is finished. People doing it cannot check it."),
        .hide = QSet<QString>(people.begin(), people.end()),
        .many = false,
        .none = QStringLiteral("Nobody: done when finished")};
    const std::optional<QStringList> ids = co_await people_picker::pickPeople(
        self, self->_sec->myId, self->_sec->members, chosen, QStringLiteral("Who checks it?"), pickerOptions);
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
    self->_s->step.reset();
    self->schedule();
}

QCoro::Task<> NewTaskScreen::chooseStep()
{
    const QPointer<NewTaskScreen> self(this);
    QList<sheets::Choice<QString>> choices;
    for (const PlanStep& st : openSteps(self->_sec->steps))
        choices.append({.value = st.id, .label = st.name, .sub = trackWord(st.track)});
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

QCoro::Task<> NewTaskScreen::runSave()
{
    const QPointer<NewTaskScreen> self(this);
    const std::shared_ptr<State> s = self->_s;
    // A task is given once: the form leaves after it, and a press meanwhile sends nothing.
    if (s->busy || self->_draft->isSent())
        co_return;
    s->error.reset();
    const platform::state::Async<QList<Project>> projects = self->_ref->read(projectsProvider(kActive));
    if (std::optional<ApiError> refused = refuseNew(*s, projects.valueOr({}), projects.hasValue())) {
        s->error = std::move(refused);
        self->schedule();
        co_return;
    }
    self->schedule();
    Doing::Taken doing = Doing::take(*self->_ref);
    if (s->editing()) {
        co_await self->saveChanges(std::move(doing));
        co_return;
    }
    const QString orgId = self->_ref->read(orgIdProvider);
    // Named before the wait: this compiler frees temporaries made inside an awaited call twice.
    std::optional<QString> place = newTaskProject(*s);
    QJsonObject body = newTaskBody(*s);
    std::optional<QString> projectId = s->general ? std::nullopt : s->project;
    QString id;
    try {
        id = co_await postNewTask(doing, orgId, std::move(place), std::move(body), std::move(projectId));
    } catch (const ApiError& e) {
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
    const QStringList refused = co_await reminders::saveReminders(doing, id, std::move(moment), std::move(offsets));
    if (!self)
        co_return;
    self->_draft->sent();
    kit::toast(self, savedText(QStringLiteral("Task given"), refused));
    wide::leave(self);
}

QCoro::Task<> NewTaskScreen::saveChanges(Doing::Taken doing)
{
    const QPointer<NewTaskScreen> self(this);
    const std::shared_ptr<State> s = self->_s;
    s->busy = true;
    self->schedule();
    QStringList refused;
    try {
        co_await sendChanges(doing, s);
        QString taskId = s->task->id;
        std::optional<QDateTime> moment = reminderMoment(*s);
        QList<int> offsets = reminderOffsets(*s);
        refused = co_await reminders::saveReminders(doing, std::move(taskId), std::move(moment), std::move(offsets));
    } catch (const ApiError& e) {
        s->busy = false;
        if (self) {
            s->error = e;
            self->schedule();
        }
        if (e.onlyFields())
            co_return;
        throw;
    } catch (...) {
        s->busy = false;
        if (self)
            self->schedule();
        throw;
    }
    s->busy = false;
    if (!self)
        co_return;
    self->_draft->sent();
    kit::toast(self, savedText(QStringLiteral("Task saved"), refused));
    wide::leave(self);
}

} // namespace screens::task
