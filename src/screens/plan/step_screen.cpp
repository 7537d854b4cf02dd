// The step screen: what it watches, its title, its sections and its files.
#include "screens/plan/step_screen.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include "core/api.h"
#include "core/files.h"
#include "pieces/file_picker.h"
#include "core/format.h"
#include "kit/theme.h"
#include "data/doing.h"
#include "data/reads/project.h"
#include "data/writes/plan.h"
#include "platform/router/router.h"
#include "platform/state/state.h"
#include "screens/plan/actions.h"
#include "screens/plan/parts.h"
#include "scaffold/avatar.h"
#include "kit/foundation/layouts.h"
#include "kit/base.h"
#include "kit/buttons.h"
#include "kit/toast.h"
#include "kit/cards.h"
#include "kit/marks.h"
#include "kit/chips.h"
#include "kit/loaded.h"
#include "kit/status.h"
#include "scaffold/rebuilding.h"
#include "scaffold/screen.h"
#include "pieces/task_rows.h"
#include "kit/wide.h"
#include "platform/state/async.h"
#include "kit/foundation/icons.h"
#include <QUrl>

namespace screens::plan {

namespace files = core::files;
namespace Doing = data::Doing;
namespace writes = data::writes;
namespace reads = data::reads;
using namespace kit;
using namespace kit::foundation;
using pieces::Fact;
using pieces::GroupTitle;
using scaffold::Avatar;
using scaffold::BarButton;
using scaffold::Screen;

using api::models::PlanStep;

namespace {

// The bubble of the hand-in note: bordered, rounded, taking the remaining width.
class Bubble : public QWidget {
public:
    // Adding the child to the layout reparents it to the bubble, so the bubble deletes it and the
    // caller must not keep it as its own.
    explicit Bubble(QWidget* child)
    {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(14, 10, 14, 12);
        column->addWidget(child);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        kit::paintCardSurface(p, this, 12.5);
    }
};

// A free function with parameters taken by value: the coroutine frame then holds its own
// shared_ptr and file, so the ConsumerRef stays alive until the opening has finished, even if the
// caller's lambda is gone by then.
QCoro::Task<> openFile(std::shared_ptr<platform::state::ConsumerRef> ref, api::models::StoredFile file)
{
    co_await files::openStoredFile(*ref, std::move(file));
}

// Takes everything by value because a coroutine outlives the call that starts it; references to
// the caller's locals would dangle after the first suspension. It touches no widget, so it can
// finish without the screen. The change notice comes after the awaited write: if addFile throws,
// changed is skipped and nothing is announced for "project:" plus the project id.
QCoro::Task<> upload(std::shared_ptr<core::Api> api, QString stepId, core::UploadFile file, Doing::Taken doing,
                     QString projectId)
{
    co_await writes::plan::addFile(std::move(api), std::move(stepId), std::move(file));
    doing.changed({QStringLiteral("project:") + projectId});
}

} // namespace

// Builds the fixed frame once (title, menu button, footer, loaded body) and leaves the contents to
// rebuild. The order matters: rebuild uses _title, _subtitle, _more, _foot and _loaded without
// null checks, so all five must exist before it first runs at the end.
StepScreen::StepScreen(QString id, QWidget* parent) : QWidget(parent), _id(std::move(id))
{
    setObjectName(QStringLiteral("StepScreen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);

    auto* titleBox = new QWidget;
    auto* titleCol = new QVBoxLayout(titleBox);
    titleCol->setContentsMargins(0, 0, 0, 0);
    titleCol->setSpacing(0);
    _title = kit::text(this, QStringLiteral("Step"), {.size = 17, .height = 22, .weight = 600}, 1);
    _title->setObjectName(QStringLiteral("step.title"));
    _subtitle = kit::text(this, QString(), {.size = 13, .height = 17, .color = VeContext::c(this).ink2}, 1);
    _subtitle->setObjectName(QStringLiteral("step.of"));
    _subtitle->hide();
    titleCol->addWidget(_title);
    titleCol->addWidget(_subtitle);

    // The step is read at tap time, not at construction, when there is none yet. The menu gets a
    // copy, so a rebuild that replaces _step while the menu is open doesn't change the step it
    // works on.
    _more = new BarButton({.icon = Icon::more_horiz, .tooltip = QStringLiteral("Change this step"), .onTap = [this] {
                               if (_step)
                                   kit::attempt(this, [this, s = *_step] { return _menu(s); });
                           }});
    _more->setObjectName(QStringLiteral("step.menu"));
    _more->hide();
    // The footer's place is permanent and only its content changes: setActions puts a new bar into
    // it or empties and hides it.
    _foot = new Holder;
    _foot->setObjectName(QStringLiteral("step.footer"));
    _foot->hide();

    // The builder makes the Holder, and update refills that same Holder. The static_cast in update
    // is valid only as long as the builder returns a Holder, so change the two together.
    auto* loaded = new Loaded<PlanStep>({
        .builder =
            [this](const PlanStep& s) {
                auto* holder = new Holder;
                fill(holder, s);
                return holder;
            },
        .update = [this](QWidget* holder, const PlanStep& s) { fill(static_cast<Holder*>(holder), s); },
        .onRetry =
            [this] {
                if (_ref)
                    _ref->invalidate(reads::stepProvider(_id));
            },
    });
    loaded->setObjectName(QStringLiteral("step.loaded"));
    _loaded = loaded;
    column->addWidget(new Screen({
        .titleWidget = titleBox,
        .children = {loaded},
        .actions = QList<QWidget*>{_more},
        .footer = _foot,
    }));
    // The link gives the reference that rebuild watches through and the callback that runs rebuild
    // again.
    _ref = scaffold::link(this, [this] { rebuild(); });
    // Clearing the key forces a new footer in the new theme. A real key contains at least two "|"
    // characters, so the empty string can't match one, and setActions won't take its early return
    // for a step that has buttons.
    kit::onThemeChange(this, [this] {
        _footKey.clear();
        rebuild();
    });
    rebuild();
}

// Defined here and not in the header because the header only forward-declares ConsumerRef, and
// unique_ptr needs the complete type to delete it.
StepScreen::~StepScreen() = default;

// Reads the providers into the fields, then refreshes title, body and footer from them. If the
// step has no value this time, or a read throws, _step keeps the last step that arrived, so the
// title and footer go on showing it while the body shows the new state.
void StepScreen::rebuild()
{
    if (!_ref)
        return;
    platform::state::Async<PlanStep> value;
    try {
        value = _ref->watch(reads::stepProvider(_id));
        if (value.hasValue()) {
            const PlanStep& s = value.value();
            // The project, the plan and the lists count as none until they have arrived.
            const auto project = _ref->watch(reads::projectProvider(s.project));
            // A project that has arrived is kept while a later read has no value, so the title
            // doesn't fall back to "Step". The list of steps below is different: it becomes empty
            // again in that case.
            if (project.hasValue())
                _project = project.value();
            const auto steps = _ref->watch(reads::stepsProvider(s.project));
            _steps = steps.hasValue() ? steps.value() : QList<PlanStep>{};
            // Cleared before the test, so lines from an earlier state can't remain when the step
            // is no longer about lists or its materials have not arrived. The materials are
            // watched only for steps that need them.
            _lines.clear();
            if (plan::aboutLists(s)) {
                const auto lines = _ref->watch(reads::materialsProvider(s.project));
                if (lines.hasValue())
                    _lines = lines.value();
            }
            // Set last: if one of the reads above throws, _step still holds the previous step.
            _step = s;
        }
    } catch (...) {
        // An exception from a read becomes an error value, so it reaches the body through the same
        // setValue call as loading and data, and does not escape into whoever called rebuild.
        value = platform::state::Async<PlanStep>().withError(std::current_exception());
    }
    setTitle();
    // The body is built from _project and _lines as well as from the value itself, so those fields
    // have to be up to date before the value is handed over.
    _loaded->setValue(value);
    setActions();
}

// The title is the project's name, not the step's, which stands in the body. The subtitle needs
// both a step and a text from stepOfText; without either it is emptied and hidden, so it takes no
// line in the bar.
void StepScreen::setTitle()
{
    if (!_project) {
        _title->setText(QStringLiteral("Step"));
        _subtitle->hide();
        return;
    }
    _title->setText(_project->name);
    const std::optional<QString> of = _step ? plan::stepOfText(_steps, _step->id) : std::nullopt;
    _subtitle->setText(of.value_or(QString()));
    _subtitle->setVisible(of.has_value());
}

// Decides whether the menu button and the footer show, and replaces the footer's bar only when
// something it depends on has changed.
void StepScreen::setActions()
{
    _more->setVisible(_step && !plan::menuFor(*_step).isEmpty());
    // Forgetting _footShown as well makes sure the next step that arrives builds its footer anew,
    // even if it is equal to the one shown before.
    if (!_step) {
        _foot->set(nullptr);
        _foot->hide();
        _footShown.reset();
        return;
    }
    const plan::Footer f = plan::footerFor(*_step);
    // The same footer for the same step keeps its buttons (a busy ActionButton stays busy).
    const QString key = _step->id + u'|' + _step->blockers.join(u'|') + u'|' + QString::number(f.rule);
    if (_footShown && *_footShown == f && key == _footKey)
        return;
    // Recorded before the test for buttons, so an empty footer is remembered too and the next
    // equal rebuild returns early with the footer still hidden.
    _footShown = f;
    _footKey = key;
    if (f.buttons.isEmpty()) {
        _foot->set(nullptr);
        _foot->hide();
        return;
    }
    _foot->set(footerBar(*_step, f));
    _foot->show();
}

// Builds the whole column anew from the step and puts it into the holder as the last act. Which
// sections appear depends on state, kind and the optional fields, each tested on its own, so
// several can stand together.
void StepScreen::fill(Holder* holder, const PlanStep& s)
{
    const VeColors& c = VeContext::c(this);
    auto* col = new Col({.gap = 20});
    col->add(header(s));
    // The reason can still be in the data after the step has moved on, so it is shown only while
    // the step is in progress; once it waits for a check again, the box is gone.
    if (!s.returnReason.isEmpty() && s.state == u"in_progress") {
        auto* box = new InfoBox({.icon = Icon::undo,
                                 .text = QStringLiteral("Sent back for changes"),
                                 .sub = QStringLiteral("“") + s.returnReason + QStringLiteral("”"),
                                 .tone = QStringLiteral("amber")});
        box->setObjectName(QStringLiteral("step.sentBack"));
        col->add(box);
    }
    if (s.state == u"in_progress" && !s.blockers.isEmpty()) {
        auto* box = new InfoBox({.icon = Icon::error_outline,
                                 .text = QStringLiteral("Before it can be done"),
                                 .sub = s.blockers.join(u' '),
                                 .tone = QStringLiteral("amber")});
        box->setObjectName(QStringLiteral("step.blockers"));
        col->add(box);
    }
    // handedIn dereferences handedInBy, so this test is its precondition. A step sent back is in
    // progress again and, without a checkedAt, shows no hand-in section.
    if (s.handedInBy && (s.state == u"waiting_check" || s.checkedAt))
        col->add(handedIn(s));
    if (s.kind == u"client" && s.clientApprovedOn) {
        auto* box =
            new InfoBox({.icon = Icon::check,
                         .text = QStringLiteral("The client approved on ") + core::format::day(*s.clientApprovedOn),
                         .sub = s.note,
                         .tone = QStringLiteral("green")});
        box->setObjectName(QStringLiteral("step.clientApproved"));
        col->add(box);
    }
    // A finished step without files gets no section, as nothing can be added to it. Any other
    // state gets at least the title.
    if (!s.attachments.isEmpty() || s.state != u"finished")
        col->add(files(s));
    if (plan::aboutLists(s))
        col->add(lists(s));
    // stepTasks needs the project, so the tasks wait until _project has arrived. A total of 0
    // passes nullopt, which leaves the title without a count instead of showing "0".
    if (s.kind == u"work" && _project) {
        auto* title = new GroupTitle({.title = QStringLiteral("Tasks"),
                                      .count = s.taskTotal != 0 ? std::optional<qint64>(s.taskTotal) : std::nullopt});
        auto* card = new VeCard({.child = plan::stepTasks(*_project, s, false)});
        auto* tasks = new Col({.gap = 10, .children = {title, card}});
        tasks->setObjectName(QStringLiteral("step.tasks"));
        col->add(tasks);
    }
    (void)c;
    holder->set(col);
}

QWidget* StepScreen::header(const PlanStep& s)
{
    const VeColors& c = VeContext::c(this);
    const Lamp lamp = plan::stepLamp(s);
    auto* top = new QWidget;
    QHBoxLayout* h = scaffold::bareRow(top, 10);
    h->addWidget(new StatusLamp({.word = lamp.word, .size = 24, .square = plan::isCheck(s)}), 0, Qt::AlignVCenter);
    auto* kind = kit::text(this,
                           (plan::isCheck(s) ? QStringLiteral("Check step") : QStringLiteral("Step"))
                               + QStringLiteral(" · ") + plan::trackLabel(plan::trackOf(s)),
                           {.size = 14, .weight = 600, .color = c.ink2}, 1);
    kind->setObjectName(QStringLiteral("step.kind"));
    h->addWidget(kind, 1, Qt::AlignVCenter);
    auto* name = kit::text(this, s.name, {.size = 26, .height = 32, .weight = 600});
    name->setObjectName(QStringLiteral("step.name"));
    auto* wrap = new QWidget;
    auto* flow = new FlowLayout(10, 6, wrap);
    auto* chip = new StatusChip({.lamp = plan::shownLamp(s), .large = true});
    chip->setObjectName(QStringLiteral("step.chip"));
    flow->addWidget(chip);
    if (_project) {
        auto* project = new Fact({.icon = Icon::folder, .text = _project->name});
        project->setObjectName(QStringLiteral("step.project"));
        flow->addWidget(project);
    }
    return new Col({.gap = 12, .children = {top, name, wrap}});
}

// Call it only when handedInBy is set: it is dereferenced without a test. The time, the note and
// the approval are optional, and each is left out when missing.
QWidget* StepScreen::handedIn(const PlanStep& s)
{
    const VeColors& c = VeContext::c(this);
    const QString first = core::format::firstName(s.handedInBy->fullName);
    auto* col = new Col({.gap = 12});
    col->setObjectName(QStringLiteral("step.handedIn"));
    col->add(new GroupTitle({.title = first + QStringLiteral(" handed it in")}));
    auto* rowBox = new QWidget;
    QHBoxLayout* h = scaffold::bareRow(rowBox, 10);
    h->addWidget(Avatar::of(*s.handedInBy, 32), 0, Qt::AlignTop);
    auto* inner = new Col({.gap = 4});
    QString who = first;
    if (s.handedInAt)
        who += QStringLiteral(" · ") + core::format::dayAndTime(*s.handedInAt);
    auto* whoText = kit::text(this, who, {.size = 13, .weight = 600, .color = c.ink2}, 1);
    whoText->setObjectName(QStringLiteral("step.handedInWho"));
    inner->add(whoText);
    if (!s.note.isEmpty()) {
        auto* note = kit::text(this, s.note, {.size = 15, .height = 22});
        note->setObjectName(QStringLiteral("step.note"));
        inner->add(note);
    }
    h->addWidget(new Bubble(inner), 1);
    col->add(rowBox);
    // Both fields are dereferenced in the box, so a step with a date but no checker, or the
    // reverse, shows no approval.
    if (s.checkedBy && s.checkedAt) {
        auto* box =
            new InfoBox({.icon = Icon::check,
                         .text = QStringLiteral("Approved by ") + core::format::firstName(s.checkedBy->fullName),
                         .sub = core::format::day(*s.checkedAt),
                         .tone = QStringLiteral("green")});
        box->setObjectName(QStringLiteral("step.approved"));
        col->add(box);
    }
    return col;
}

QWidget* StepScreen::files(const PlanStep& s)
{
    LinkText* add = nullptr;
    // Finished and left-out steps take no new files. The link then stays null and the title gets
    // no trailing widget.
    if (s.state != u"finished" && s.state != u"left_out") {
        add = new LinkText({.text = QStringLiteral("+ Add a file"),
                            .onTap = [this, s] { kit::attempt(this, [this, s] { return _addFile(s); }); }});
        add->setObjectName(QStringLiteral("step.addFile"));
    }
    const qint64 n = s.attachments.size();
    auto* title = new GroupTitle({.title = plan::isCheck(s) ? QStringLiteral("Look at these") : QStringLiteral("Files"),
                                  .count = n > 0 ? std::optional<qint64>(n) : std::nullopt,
                                  .trailing = add});
    auto* col = new Col({.gap = 10, .children = {title}});
    col->setObjectName(QStringLiteral("step.files"));
    if (n > 0) {
        auto* card = new ListCard;
        for (const api::models::StepAttachment& a : s.attachments) {
            const api::models::StoredFile& f = a.file;
            // Capturing f by value copies the StoredFile, although f is a reference here. The row
            // outlives the loop and the step passed in, so a captured reference would dangle at
            // the tap.
            auto* row = new VeRow({.title = f.name,
                                   .subtitle = (f.isImage ? QStringLiteral("Photo") : QStringLiteral("File"))
                                       + QStringLiteral(" · ") + core::format::fileSize(f.size),
                                   .leading = new IconTile({.icon = f.isImage ? Icon::image : Icon::description}),
                                   .trailing = new IconView(Icon::download, 22),
                                   .onTap = [this, f] { kit::attempt(this, [this, f] { return _open(f); }); }});
            row->setObjectName(QStringLiteral("step.file"));
            card->add(row);
        }
        col->add(card);
    }
    return col;
}

// Turns the lines kept in _lines into figures for this step's rule. With 8 lines of which 3 are
// asked, the row reads "3 of 8 asked to buy"; with none asked it says so in words instead of "0 of
// 8". An empty sum drops the "About" line.
QWidget* StepScreen::lists(const PlanStep& s)
{
    const plan::ListFigures f = plan::listFigures(s.rule, _lines);
    auto* facts = new Col({.gap = 4});
    if (!f.sum.isEmpty()) {
        auto* about =
            new Fact({.icon = Icon::currency_rupee, .text = QStringLiteral("About ") + core::format::money(f.sum)});
        about->setObjectName(QStringLiteral("step.listSum"));
        facts->add(about);
    }
    auto* asked = new Fact({.icon = Icon::shopping_cart,
                            .text = f.asked == 0 ? QStringLiteral("Nothing asked to buy yet")
                                                 : QString::number(f.asked) + QStringLiteral(" of ")
                                    + QString::number(f.lines) + QStringLiteral(" asked to buy")});
    asked->setObjectName(QStringLiteral("step.listAsked"));
    facts->add(asked);
    const QString path = QStringLiteral("/project/") + plan::routePart(s.project) + QStringLiteral("/lists");
    auto* row = new VeRow({.title = core::format::count(f.lines, QStringLiteral("item")),
                           .leading = new IconTile({.icon = Icon::format_list_bulleted}),
                           .onTap =
                               [this, path] {
                                   // The router is looked up at the tap; without one, the tap does
                                   // nothing.
                                   if (platform::router::Router* r = wide::routerOf(this))
                                       r->push(path);
                               },
                           .titleWeight = 600,
                           .chips = facts});
    row->setObjectName(QStringLiteral("step.listRow"));
    auto* col =
        new Col({.gap = 10, .children = {new GroupTitle({.title = f.title}), new ListCard({.children = {row}})}});
    col->setObjectName(QStringLiteral("step.lists"));
    return col;
}

// The step comes by value because the coroutine suspends while the picker is open, and a rebuild
// may replace _step in the meantime.
QCoro::Task<> StepScreen::_addFile(PlanStep step)
{
    const QPointer<StepScreen> self(this);
    const std::optional<core::UploadFile> file = co_await pieces::pickFile(this);
    // No file means the picker gave none. The order of the tests matters: the screen may have been
    // destroyed during the wait, and _ref is its member, so self must be checked before _ref is
    // read.
    if (!file || !self || !_ref)
        co_return;
    // Both are taken from _ref before the upload starts, so the upload itself no longer needs the
    // screen's link.
    std::shared_ptr<core::Api> api = Doing::api(*_ref);
    const Doing::Taken doing = Doing::take(*_ref);
    // The lambda is not a coroutine itself; it only passes copies on to upload, whose frame then
    // owns them. Written as a coroutine, it would read its captures from a lambda object that may
    // be gone after a suspension.
    const kit::Action send = [api, id = step.id, f = *file, doing, project = step.project] {
        return upload(api, id, f, doing, project);
    };
    co_await kit::attempt(this, send, QStringLiteral("File added"));
}

QCoro::Task<> StepScreen::_open(api::models::StoredFile file)
{
    // The member function named files doesn't hide the namespace alias here: before "::" the
    // language looks only for namespaces, types and templates.
    if (!files::fetchable(file))
        co_return;
    // The download keeps its own link to the container, whatever happens to the screen.
    const std::shared_ptr<platform::state::ConsumerRef> ref = scaffold::detached();
    if (!ref)
        co_return;
    const kit::Action open = [ref, file] { return openFile(ref, file); };
    co_await kit::attempt(this, open);
}

} // namespace screens::plan
