/*
 * Shows one quotation and runs the steps a user can take on it. rebuild() watches the quotation,
 * the org id and the tasks, passes the quotation to Loaded, which fills the body through fill(),
 * and then sets the bar buttons and the footer from the last quotation read. Each write gets a
 * Doer before its first wait, goes through a coroutine in the unnamed namespace and marks the
 * changed keys with Doing::changed. The two state providers at the top are shared with the list
 * screen, so a step here can move the list's filter and selection.
 */
#include "screens/quotations/quotation_screen.h"

#include <QHBoxLayout>
#include <QJsonObject>
#include <QUrl>
#include <QVBoxLayout>

#include "core/api.h"
#include "pieces/file_picker.h"
#include "core/format.h"
#include "core/session.h"
#include "kit/theme.h"
#include "data/doing.h"
#include "data/reads/quotations.h"
#include "data/reads/tasks.h"
#include "data/writes/quotations.h"
#include "platform/router/router.h"
#include "platform/time/timing.h"
#include "kit/holder.h"
#include "pieces/open_file.h"
#include "screens/quotations/state.h"
#include "screens/quotations/status_line.h"
#include "scaffold/avatar.h"
#include "kit/base.h"
#include "kit/buttons.h"
#include "kit/toast.h"
#include "kit/cards.h"
#include "kit/chips.h"
#include "kit/loaded.h"
#include "kit/status.h"
#include "kit/sheets.h"
#include "pieces/task_rows.h"
#include "scaffold/rebuilding.h"
#include "scaffold/screen.h"
#include "kit/wide.h"
#include "kit/text_fit.h"
#include "platform/state/async.h"
#include "kit/foundation/text.h"
#include "kit/foundation/icons.h"
#include "data/task_lists.h"
#include "pieces/ask_form.h"

namespace screens::quotations {

using namespace kit;
namespace Doing = data::Doing;
namespace taskLists = data::taskLists;
namespace writes = data::writes;
using data::reads::quotationProvider;
using data::reads::taskListProvider;
using namespace kit::foundation;
using pieces::TaskRow;
using scaffold::BarButton;
using scaffold::FootBar;
using scaffold::link;

using api::models::QuotationDetail;

// The list's filter, which starts at "open". QuotationsScreen watches it and turns it into its
// query, while Doer::follow writes it after a step.
const platform::state::NotifierProvider<platform::state::StateNotifier<QString>> _quotationFilter =
    platform::state::notifierProvider<platform::state::StateNotifier<QString>>(
        platform::state::autoDispose, [](platform::state::Ref&) {
            return std::make_shared<platform::state::StateNotifier<QString>>(QStringLiteral("open"));
        });
// Id of the quotation open beside the list, none at the start. It lives outside both screens so
// that a step here and a choice in the list write the same value.
const platform::state::NotifierProvider<platform::state::StateNotifier<std::optional<QString>>> _openQuotation =
    platform::state::notifierProvider<platform::state::StateNotifier<std::optional<QString>>>(
        platform::state::autoDispose, [](platform::state::Ref&) {
            return std::make_shared<platform::state::StateNotifier<std::optional<QString>>>(std::nullopt);
        });

namespace {

// What a change needs after the screen may have gone: its own link to the container and the Api.
struct Doer {
    // Shared ownership: a copy of the Doer inside a handler or a coroutine keeps the link and the
    // Api alive until that copy is gone.
    std::shared_ptr<platform::state::ConsumerRef> ref;
    std::shared_ptr<core::Api> api;
    QString id;

    // A step changes both the detail and its card in the lists, so both keys are marked: id 7
    // gives "quotations" and "quotation:7".
    void changed() const { Doing::changed(*ref, {QStringLiteral("quotations"), QStringLiteral("quotation:") + id}); }
    // The list shown beside moves to where the quotation now stands and keeps it open.
    void follow(const QJsonValue& reply) const
    {
        const std::optional<QString> segment = quotations::segmentAfter(reply);
        if (!segment)
            return;
        // Filter and selection move together, because the list falls back to its first row when
        // the open id is not under the current filter.
        ref->read(quotations::_quotationFilter.notifier)->setState(*segment);
        ref->read(quotations::_openQuotation.notifier)->setState(id);
    }
};

// Uses a detached link instead of the screen's _ref, which is destroyed with the screen. Without a
// link it gives nullopt, and callers then stop or leave the button without an action.
std::optional<Doer> doerFor(const QString& id)
{
    const std::shared_ptr<platform::state::ConsumerRef> ref = scaffold::detached();
    if (!ref)
        return std::nullopt;
    return Doer{ref, Doing::api(*ref), id};
}

// Takes its arguments by value so that they live in the coroutine frame during the wait. If the
// write throws, the lines after it do not run: nothing is marked as changed and the list stays
// where it is.
QCoro::Task<> stepped(Doer d, QString verb, QJsonObject body)
{
    const QJsonValue reply = co_await writes::quotations::act(d.api, d.id, verb, body);
    d.changed();
    d.follow(reply);
}

// Wraps stepped() as an action to run later. The lambda is a plain function that copies its
// captures into the frame of stepped(); were it a coroutine itself, the lambda object would have
// to outlive the wait.
kit::Action act(const Doer& d, const QString& verb, QJsonObject body = {})
{
    return [d, verb, body] { return stepped(d, verb, body); };
}

// Turns anything but a string, such as a missing answer, into an explicit null. An undefined value
// would leave the key out of the QJsonObject instead of sending null.
QJsonValue dayOrNull(const QJsonValue& v) { return v.isString() ? v : QJsonValue(QJsonValue::Null); }

QCoro::Task<> saved(Doer d, QJsonObject a)
{
    // All four fields go out on each save, changed or not. A text left blank is sent as "", and "
    // Press " becomes "Press".
    const QJsonObject body{{"client", a.value("client").toString().trimmed()},
                           {"title", a.value("title").toString().trimmed()},
                           {"requirement_notes", a.value("requirement_notes").toString().trimmed()},
                           {"prepare_by", dayOrNull(a.value("prepare_by"))}};
    co_await writes::quotations::change(d.api, d.id, body);
    d.changed();
}

QCoro::Task<> removed(Doer d)
{
    co_await writes::quotations::remove(d.api, d.id);
    // Marks only the lists. The key of the deleted quotation is left out, as no quotation stands
    // behind it any more.
    Doing::changed(*d.ref, {QStringLiteral("quotations")});
}

QCoro::Task<> uploaded(Doer d, core::UploadFile file)
{
    co_await writes::quotations::addFile(d.api, d.id, file);
    d.changed();
}

// The form's counterpart of stepped(): it builds the body from the answers, runs the verb "rework"
// and uses the reply to move the list.
QCoro::Task<> reworked(Doer d, QJsonObject a)
{
    const QJsonObject body{{"note", a.value("note").toString().trimmed()},
                           {"prepare_by", dayOrNull(a.value("prepare_by"))}};
    const QJsonValue reply = co_await writes::quotations::act(d.api, d.id, QStringLiteral("rework"), body);
    d.follow(reply);
    d.changed();
}

} // namespace

QuotationScreen::QuotationScreen(QString id, QWidget* parent) : QWidget(parent), _id(std::move(id))
{
    setObjectName(QStringLiteral("QuotationScreen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);

    // Copies the quotation at the tap, so the form opens with the values shown then even if a
    // rebuild replaces _shown. Before the first successful read there is nothing to edit and the
    // tap does nothing.
    _edit = new BarButton({.icon = Icon::edit, .tooltip = QStringLiteral("Change"), .onTap = [this] {
                               if (_shown)
                                   kit::attempt(this, [this, q = *_shown] { return edit(q); });
                           }});
    _edit->setObjectName(QStringLiteral("quotation.edit"));
    _edit->hide();
    _delete = new BarButton({.icon = Icon::delete_, .tooltip = QStringLiteral("Delete"), .onTap = [this] {
                                 kit::attempt(this, [this] { return remove(); });
                             }});
    _delete->setObjectName(QStringLiteral("quotation.delete"));
    _delete->hide();
    _foot = new Holder;
    _foot->setObjectName(QStringLiteral("quotation.footer"));
    _foot->hide();

    auto* loaded = new Loaded<QuotationDetail>({
        .builder =
            [this](const QuotationDetail& q) {
                auto* body = new Col({.gap = 20});
                fill(body, q);
                return body;
            },
        .update = [this](QWidget* body, const QuotationDetail& q) { fill(static_cast<Col*>(body), q); },
        .onRetry =
            [this] {
                // _ref is set only after this widget has been made, hence the test.
                if (_ref)
                    _ref->invalidate(quotationProvider(_id));
            },
    });
    loaded->setObjectName(QStringLiteral("quotation.loaded"));
    _loaded = loaded;
    column->addWidget(new scaffold::Screen({
        .title = QStringLiteral("Quotation"),
        .children = {loaded},
        .actions = QList<QWidget*>{_edit, _delete},
        .footer = _foot,
        .gap = 20,
    }));
    // Linked after the widgets exist, since rebuild() writes to _loaded, _edit, _delete and _foot
    // without testing them for null.
    _ref = scaffold::link(this, [this] { rebuild(); });
    kit::onThemeChange(this, [this] { rebuild(); });
    // The first pass is run by hand. It makes the first watch calls, and later changes come back
    // through the callback given to link().
    rebuild();
}

QuotationScreen::~QuotationScreen() = default;

void QuotationScreen::rebuild()
{
    if (!_ref)
        return;
    platform::state::Async<QuotationDetail> value;
    try {
        // The reads share one try block. If one of them throws, even the one for the tasks, Loaded
        // gets an error value and the exception does not leave the rebuild callback.
        value = _ref->watch(quotationProvider(_id));
        const QString org = _ref->watch(core::orgIdProvider);
        const auto tasks = _ref->watch(taskListProvider(taskLists::ofQuotation(org, _id)));
        _tasksLoaded = tasks.hasValue();
        // Tasks that are still loading or have failed count as an empty list, so the quotation
        // does not wait for them.
        _tasks = tasks.hasValue() ? tasks.value() : QList<api::models::TaskCard>{};
        // Only a successful read replaces _shown. While a new read is loading or has failed, the
        // buttons and the footer go on working from the last good one.
        if (value.hasValue())
            _shown = value.value();
    } catch (...) {
        value = platform::state::Async<QuotationDetail>().withError(std::current_exception());
    }
    // Has to come after _tasks is set, because fill() reads it through taskSection().
    _loaded->setValue(value);
    const QStringList allowed = _shown ? _shown->allowedActions : QStringList{};
    _edit->setVisible(allowed.contains(QStringLiteral("edit")));
    _delete->setVisible(allowed.contains(QStringLiteral("delete")));
    setFooter(_shown ? &*_shown : nullptr);
}

// Makes all the sections anew in one Col and puts it into the _sections holder in a single step,
// while the body around the holder stays.
void QuotationScreen::fill(Col* body, const QuotationDetail& q)
{
    // A new body (after an error) gets a new slot.
    if (!_sections || _sections->parentWidget() != body) {
        // The null test covers a body that was deleted, as the QPointer clears itself. The parent
        // test covers an old body that still exists when a new one is filled.
        _sections = new Holder;
        _sections->setObjectName(QStringLiteral("quotation.sections"));
        body->add(_sections);
    }
    const VeColors& c = VeContext::c(this);
    auto* sections = new Col({.gap = 20});
    sections->add(header(q));

    // A late quotation gets at most one box. "sent" is tested first, so a sent one asks for a
    // follow-up even if it has a prepare-by date; other statuses need that date, since the text
    // names it.
    if (q.isLate && q.status == QLatin1String("sent")) {
        auto* box = new InfoBox({.icon = Icon::schedule,
                                 .text = QStringLiteral("Follow up today"),
                                 .sub = QStringLiteral("Sent 3 working days ago."),
                                 .tone = QStringLiteral("amber")});
        box->setObjectName(QStringLiteral("quotation.late"));
        sections->add(box);
    } else if (q.isLate && q.prepareBy) {
        auto* box = new InfoBox(
            {.icon = Icon::schedule,
             .text = QStringLiteral("It was due ") + core::format::nearDay(*q.prepareBy, platform::time::now()),
             .tone = QStringLiteral("amber")});
        box->setObjectName(QStringLiteral("quotation.late"));
        sections->add(box);
    }

    if (q.project) {
        // The id is encoded so that it stays one path segment: "a/b" becomes "a%2Fb". The encoded
        // bytes are ASCII, so fromLatin1 keeps them as they are.
        const QString path = QStringLiteral("/project/") + QString::fromLatin1(QUrl::toPercentEncoding(q.project->id));
        auto* row = new VeRow({.title = q.project->name,
                               .subtitle = QStringLiteral("The project started from this quotation"),
                               .leading = new Dot({.color = kit::hexColor(q.project->color, c.primary), .size = 10}),
                               .onTap = [this, path] { push(path); }});
        auto* card = new ListCard({.children = {row}});
        card->setObjectName(QStringLiteral("quotation.project"));
        sections->add(card);
    }

    if (!q.requirementNotes.isEmpty()) {
        auto* notes = new VeCard({.child = kit::text(this, q.requirementNotes, {.size = 15, .height = 22})});
        auto* section = new Col(
            {.gap = 10, .children = {new SectionTitle({.title = QStringLiteral("What the client wants")}), notes}});
        section->setObjectName(QStringLiteral("quotation.notes"));
        sections->add(section);
    }
    sections->add(pdfSection(q));
    sections->add(taskSection(q));
    _sections->set(sections);
}

QWidget* QuotationScreen::header(const QuotationDetail& q)
{
    const quotations::Chip chip = quotations::statusChip(q.status);
    auto* status = new VeChip({.text = chip.label, .tone = chip.tone});
    status->setObjectName(QStringLiteral("quotation.status"));
    VeChip* revision = nullptr;
    // Revision 1 gets no chip, and ChipRow is then given a null in its place; from 2 on the chip
    // reads "Revision 2" and so forth.
    if (q.revision > 1) {
        revision = new VeChip(
            {.text = QStringLiteral("Revision ") + QString::number(q.revision), .tone = QStringLiteral("grey")});
        revision->setObjectName(QStringLiteral("quotation.revision"));
    }
    auto* number = new Mono({.text = QStringLiteral("Q-") + QString::number(q.number)});
    auto* chips = new ChipRow({.chips = {status, revision, number}});
    VText* title = kit::text(this, q.title, {.size = 24, .height = 30, .weight = 600});
    title->setObjectName(QStringLiteral("quotation.title"));
    VText* line =
        kit::text(this, q.client + QStringLiteral(" · ") + quotations::quotationLine(q, platform::time::now()),
                  {.size = 15, .color = VeContext::c(this).muted});
    line->setObjectName(QStringLiteral("quotation.line"));
    return new Col({.gap = 10, .children = {chips, title, line}});
}

QWidget* QuotationScreen::pdfSection(const QuotationDetail& q)
{
    // Without "add_file" among the allowed actions the link stays null, and the section only shows
    // files.
    LinkText* link = nullptr;
    if (q.allowedActions.contains(QStringLiteral("add_file"))) {
        link = new LinkText({.text = q.files.isEmpty() ? QStringLiteral("Upload") : QStringLiteral("Upload a new one"),
                             .onTap = [this] { kit::attempt(this, [this] { return upload(); }); }});
        link->setObjectName(QStringLiteral("quotation.upload"));
    }
    auto* section =
        new Col({.gap = 10, .children = {new SectionTitle({.title = QStringLiteral("Quotation PDF"), .link = link})}});
    section->setObjectName(QStringLiteral("quotation.pdfs"));
    if (q.files.isEmpty()) {
        auto* none = new Muted({.text = QStringLiteral("No PDF uploaded yet.")});
        none->setObjectName(QStringLiteral("quotation.noPdf"));
        section->add(none);
        return section;
    }
    const VeColors& c = VeContext::c(this);
    auto* card = new ListCard;
    card->setObjectName(QStringLiteral("quotation.files"));
    // Walks from the end, so the file stored last comes first: files stored as revisions 1, 2, 3
    // are listed as 3, 2, 1.
    for (auto f = q.files.crbegin(); f != q.files.crend(); ++f) {
        // A copy for the tap handler, which runs after this loop has ended and q may have been
        // replaced.
        const api::models::StoredFile file = f->file;
        auto* open = kit::text(this, QStringLiteral("Open"), {.size = 14, .weight = 600, .color = c.link});
        auto* row =
            new VeRow({.title = file.name,
                       .subtitle = QStringLiteral("Revision ") + QString::number(f->revision) + QStringLiteral(" · ")
                           + core::format::day(f->createdAt, platform::time::now()) + QStringLiteral(" · ")
                           + core::format::fileSize(file.size),
                       .leading = new IconTile({.icon = Icon::description, .tone = QStringLiteral("grey"), .size = 36}),
                       .trailing = open,
                       .onTap = [this, file] { pieces::openFile(this, file); }});
        kit::fileNameRow(row);
        card->add(row);
    }
    section->add(card);
    return section;
}

QWidget* QuotationScreen::taskSection(const QuotationDetail& q)
{
    LinkText* link = nullptr;
    // This link goes by the status and not by allowedActions: only a rejected quotation is shown
    // without it.
    if (q.status != QLatin1String("rejected")) {
        const QString path = quotations::newTaskPath(_id);
        link = new LinkText({.text = QStringLiteral("Add a task"), .onTap = [this, path] { push(path); }});
        link->setObjectName(QStringLiteral("quotation.addTask"));
    }
    auto* title = new SectionTitle(
        {.title = QStringLiteral("Work for this quotation · ") + QString::number(_tasks.size()), .link = link});
    title->setObjectName(QStringLiteral("quotation.tasksTitle"));
    auto* section = new Col({.gap = 10, .children = {title}});
    section->setObjectName(QStringLiteral("quotation.tasks"));
    if (!_tasks.isEmpty()) {
        auto* card = new ListCard;
        for (const api::models::TaskCard& t : _tasks)
            card->add(new TaskRow({.task = t, .showOwner = true, .showProject = false, .showChecker = false}));
        section->add(card);
    }
    return section;
}

void QuotationScreen::setFooter(const QuotationDetail* q)
{
    if (!q) {
        // Forgets the last footer as well. Otherwise the next quotation with the same buttons
        // would meet the early return below and the holder would stay empty.
        _footShown.reset();
        _foot->set(nullptr);
        _foot->hide();
        return;
    }
    // Made again only when what it shows changes: a running step keeps its busy look.
    const quotations::Footer f = quotations::footerFor(q->status, q->allowedActions);
    // Other changes, such as a new title, leave the bar in place. That works because footerBar()
    // takes its buttons and note from f and the id from _id, not from q.
    if (_footShown && *_footShown == f)
        return;
    _footShown = f;
    _foot->set(f.buttons.isEmpty() ? nullptr : footerBar(f, *q));
    _foot->setVisible(!f.buttons.isEmpty());
}

QWidget* QuotationScreen::footerBar(const quotations::Footer& f, const QuotationDetail& q)
{
    (void)q;
    // One Doer serves the whole bar, and act() copies it into each handler. Without it the action
    // buttons are made with an empty action.
    const std::optional<Doer> d = doerFor(_id);
    QList<QWidget*> buttons;
    // The rework button waits here for its partner, as the two sit side by side in one Two.
    // f.buttons has to name rework before reject, since rework reaches the bar only through that
    // pair.
    VeButton* rework = nullptr;
    for (const quotations::FootButton& b : f.buttons) {
        VeButton* button = nullptr;
        switch (b.kind) {
        case quotations::Button::start: {
            const QString path = quotations::startProjectPath(_id);
            button = new VeButton({.label = b.label, .onPressed = [this, path] { push(path); }, .kind = Btn::primary});
            button->setObjectName(QStringLiteral("quotation.start"));
            break;
        }
        case quotations::Button::send:
            button = new ActionButton({.label = b.label,
                                       .onPressed = d ? act(*d, QStringLiteral("send")) : kit::Action{},
                                       .done = QStringLiteral("Marked as sent"),
                                       .icon = Icon::send});
            button->setObjectName(QStringLiteral("quotation.send"));
            break;
        case quotations::Button::approve:
            button = new ActionButton({.label = b.label,
                                       .onPressed = d ? act(*d, QStringLiteral("approve")) : kit::Action{},
                                       .done = QStringLiteral("Approved"),
                                       .icon = Icon::check});
            button->setObjectName(QStringLiteral("quotation.approve"));
            break;
        case quotations::Button::rework: {
            std::function<void()> tap;
            // A button that is not enabled keeps an empty handler. The method is called with its
            // class name because the local pointer of the same name hides it; the same holds for
            // reject below.
            if (b.enabled)
                tap = [this] { kit::attempt(this, [this] { return QuotationScreen::rework(); }); };
            rework = new VeButton({.label = b.label, .onPressed = tap, .kind = Btn::grey});
            rework->setObjectName(QStringLiteral("quotation.rework"));
            // Goes on with the next button and so passes over the append after the switch, which
            // is for buttons that stand alone.
            continue;
        }
        case quotations::Button::reject: {
            auto* reject =
                new VeButton({.label = b.label,
                              .onPressed = [this] { kit::attempt(this, [this] { return QuotationScreen::reject(); }); },
                              .kind = Btn::grey});
            reject->setObjectName(QStringLiteral("quotation.reject"));
            auto* pair = new Two({.first = rework, .second = reject});
            pair->setObjectName(QStringLiteral("quotation.answers"));
            buttons.append(pair);
            continue;
        }
        case quotations::Button::reopen:
            button = new ActionButton({.label = b.label,
                                       .onPressed = d ? act(*d, QStringLiteral("reopen")) : kit::Action{},
                                       .kind = Btn::outline});
            button->setObjectName(QStringLiteral("quotation.reopen"));
            break;
        }
        buttons.append(button);
    }
    return new FootBar({.buttons = buttons, .note = f.note});
}

void QuotationScreen::push(const QString& path)
{
    if (platform::router::Router* router = wide::routerOf(this))
        router->push(path);
}

QCoro::Task<> QuotationScreen::edit(QuotationDetail q)
{
    const QPointer<QuotationScreen> self(this);
    const std::optional<Doer> d = doerFor(q.id);
    if (!self || !d)
        co_return;
    QList<pieces::Ask> fields;
    fields.append({.key = QStringLiteral("client"), .label = QStringLiteral("Client"), .initial = q.client});
    fields.append({.key = QStringLiteral("title"), .label = QStringLiteral("What is it for"), .initial = q.title});
    fields.append({.key = QStringLiteral("requirement_notes"),
                   .label = QStringLiteral("What the client wants"),
                   .initial = q.requirementNotes,
                   .lines = 4});
    fields.append({.key = QStringLiteral("prepare_by"),
                   .label = QStringLiteral("Prepare by"),
                   .kind = pieces::AskKind::day,
                   .initial = q.prepareBy ? QVariant(*q.prepareBy) : QVariant(),
                   .hint = QStringLiteral("No date")});
    // The submit handler holds a Doer and not this, so a save that is under way can finish after
    // the screen has gone.
    const Doer doer = *d;
    pieces::Submit submit = [doer](QJsonObject a) { return saved(doer, std::move(a)); };
    pieces::AskFormOptions options;
    co_await pieces::askForm(self, QStringLiteral("Save"), fields, submit, QStringLiteral("Change the quotation"),
                             options);
}

// Asks, deletes and then leaves. The screen may be destroyed during either wait, so after the
// first one only self is used and it is tested again each time.
QCoro::Task<> QuotationScreen::remove()
{
    const QPointer<QuotationScreen> self(this);
    const std::optional<Doer> d = doerFor(_id);
    if (!d)
        co_return;
    sheets::ConfirmOptions about;
    about.about = QStringLiteral("This cannot be undone.");
    about.danger = true;
    const bool yes =
        co_await sheets::confirm(self, QStringLiteral("Delete"), QStringLiteral("Delete this quotation?"), about);
    // A screen that went away while the question was open counts as a no, and nothing is deleted.
    if (!yes || !self)
        co_return;
    const Doer doer = *d;
    kit::Action gone = [doer] { return removed(doer); };
    const bool ok = co_await kit::attempt(self, gone);
    // Leaves only after a successful delete; after a failure the user stays on the quotation.
    if (ok && self)
        wide::leave(self);
}

QCoro::Task<> QuotationScreen::upload()
{
    const QPointer<QuotationScreen> self(this);
    const std::optional<Doer> d = doerFor(_id);
    if (!d)
        co_return;
    const std::optional<QStringList> pdf = QStringList{QStringLiteral("pdf")};
    const std::optional<core::UploadFile> file = co_await pieces::pickFile(self, pdf);
    // With no file chosen, or the screen gone while the picker was open, the step ends before
    // anything is sent.
    if (!file || !self)
        co_return;
    const Doer doer = *d;
    const core::UploadFile chosen = *file;
    kit::Action send = [doer, chosen] { return uploaded(doer, chosen); };
    co_await kit::attempt(self, send, QStringLiteral("PDF added"));
}

// Unlike edit(), the form starts with nothing filled in, and its answers go out through reworked()
// as a step and not as a change of the fields.
QCoro::Task<> QuotationScreen::rework()
{
    const QPointer<QuotationScreen> self(this);
    const std::optional<Doer> d = doerFor(_id);
    if (!d)
        co_return;
    QList<pieces::Ask> fields;
    fields.append({.key = QStringLiteral("note"), .label = QStringLiteral("What should change"), .lines = 3});
    fields.append({.key = QStringLiteral("prepare_by"),
                   .label = QStringLiteral("New quotation by"),
                   .kind = pieces::AskKind::day,
                   .hint = QStringLiteral("No date")});
    const Doer doer = *d;
    pieces::Submit submit = [doer](QJsonObject a) { return reworked(doer, std::move(a)); };
    pieces::AskFormOptions options;
    co_await pieces::askForm(self, QStringLiteral("Save"), fields, submit, QStringLiteral("Client wants changes"),
                             options);
}

QCoro::Task<> QuotationScreen::reject()
{
    const QPointer<QuotationScreen> self(this);
    const std::optional<Doer> d = doerFor(_id);
    if (!d)
        co_return;
    sheets::AskTextOptions options;
    // The reason may be left empty, so empty and cancelled must be told apart: a cancelled sheet
    // gives nullopt and stops below, while an empty text goes on and sends "reason" as "".
    options.mustFill = false;
    const std::optional<QString> why =
        co_await sheets::askText(self, QStringLiteral("Mark as rejected"), QStringLiteral("Why (if known)"),
                                 QStringLiteral("Client rejected"), options);
    if (!why || !self)
        co_return;
    const QJsonObject body{{"reason", why->trimmed()}};
    // Runs through stepped(), so the list moves with the quotation if the reply gives it a
    // segment.
    kit::Action rejected = act(*d, QStringLiteral("reject"), body);
    co_await kit::attempt(self, rejected, QStringLiteral("Marked as rejected"));
}

} // namespace screens::quotations
