/*
 * Shows the quotations as cards when narrow, as a table when wide, and as a table with the open
 * quotation beside it when full. rebuild() reads the watched state, lets buildScreen() replace the
 * widgets only when the form or the owner flag changes, and otherwise hands new values to those in
 * place. Segment taps and the opener do not touch the list themselves: they write shared state,
 * and the change returns through rebuild(). add() creates a quotation from a form and then opens
 * it.
 */
#include "screens/quotations/quotations_screen.h"

#include <QJsonObject>
#include <QVBoxLayout>

#include "api/models/reader.h"
#include "core/api.h"
#include "core/session.h"
#include "kit/theme.h"
#include "data/doing.h"
#include "data/reads/quotations.h"
#include "data/writes/quotations.h"
#include "platform/router/router.h"
#include "platform/time/timing.h"
#include "screens/quotations/quotation_screen.h"
#include "screens/quotations/rules.h"
#include "screens/quotations/state.h"
#include "pieces/rebuilding.h"
#include "pieces/avatar.h"
#include "kit/kit.h"
#include "pieces/screen.h"
#include "kit/table.h"
#include "kit/wide.h"
#include "kit/wide_layout.h"
#include "pieces/ask_form.h"

namespace screens::quotations {

using namespace core;
using namespace kit;
using namespace data;
using namespace data::reads;
using namespace kit::foundation;
using namespace pieces;

using api::models::QuotationCard;
using List = Loaded<QList<QuotationCard>>;

namespace {

const QString kPrefix = QStringLiteral("/quotation/");

// The chosen quotation while the list holds it, else the list's first, else none.
std::optional<QString> shownOf(const QList<QuotationCard>& list, const std::optional<QString>& chosen)
{
    // With a and b in the list, a choice of b gives b and a choice of z gives a. The stored choice
    // is not changed, so z is shown again once the list holds it.
    for (const QuotationCard& q : list)
        if (chosen && q.id == *chosen)
            return q.id;
    if (!list.isEmpty())
        return list.first().id;
    return std::nullopt;
}

// Makes the quotation from the form's answers and keeps its id in `made`.
QCoro::Task<> added(std::shared_ptr<Api> api, std::shared_ptr<platform::state::ConsumerRef> ref, QString org,
                    std::shared_ptr<std::optional<QString>> made, QJsonObject a)
{
    const QJsonObject body{
        {"client", a.value("client").toString().trimmed()},
        {"title", a.value("title").toString().trimmed()},
        {"requirement_notes", a.value("requirement_notes").toString().trimmed()},
        {"prepare_by", a.value("prepare_by").isString() ? a.value("prepare_by") : QJsonValue(QJsonValue::Null)}};
    // If this throws, `made` stays empty and the lists are not marked as changed, so add() has no
    // id to open.
    const QJsonValue reply = co_await writes::quotations::create(api, org, body);
    *made = api::models::QuotationDetail::fromJson(reply.toObject()).id;
    Doing::changed(*ref, {QStringLiteral("quotations")});
}

} // namespace

QuotationsScreen::QuotationsScreen(QWidget* parent) : QWidget(parent)
{
    // Set before the rebuild() below, which without _ref would show neither the owner's button nor
    // any quotations.
    _ref = scaffold::rebuilding(this, QStringLiteral("QuotationsScreen"), [this] { rebuild(); });
    scaffold::followFull(this, [this] { rebuild(); });
    rebuild();
}

QuotationsScreen::~QuotationsScreen() = default;

void QuotationsScreen::rebuild()
{
    // Full is tested before wide, so a screen that counts as both gets the full form.
    const Form form = WideContext::isFull(this) ? Form::full : WideContext::isWide(this) ? Form::wide : Form::narrow;
    bool owner = false;
    platform::state::Async<QList<QuotationCard>> value;
    std::optional<QString> chosen;
    if (_ref) {
        try {
            owner = _ref->watch(isOwnerProvider);
            // Has to be read before the query, which is built from it. The member also serves the
            // retry handler and the empty text later.
            _segment = _ref->watch(quotations::_quotationFilter);
            value = _ref->watch(quotationsProvider(quotations::queryFor(_segment)));
            // The narrow form has no detail beside the list, so it does not watch the open
            // quotation and is not rebuilt when that changes.
            if (form != Form::narrow)
                chosen = _ref->watch(quotations::_openQuotation);
        } catch (...) {
            value = platform::state::Async<QList<QuotationCard>>().withError(std::current_exception());
        }
    }
    _open = form == Form::full && value.hasValue() ? shownOf(value.value(), chosen) : std::nullopt;

    // Widgets that stay keep their own state, so a new screen is made only when the form or the
    // owner's button calls for other widgets.
    if (!_screen || form != _form || owner != _owner)
        buildScreen(form, owner);
    // This cast and the one for _loaded below rely on buildScreen() having stored exactly a
    // Seg<QString> and a List.
    static_cast<Seg<QString>*>(_seg)->setValue(_segment);
    if (_opener)
        _opener->setPath(_open ? std::optional<QString>(quotations::quotationPath(*_open)) : std::nullopt);
    static_cast<List*>(_loaded)->setValue(value);
    if (_form == Form::full)
        showDetail();
}

void QuotationsScreen::buildScreen(Form form, bool owner)
{
    // deleteLater() waits for the event loop, so a call that came from one of the old screen's
    // widgets can still return through it.
    if (_screen) {
        layout()->removeWidget(_screen);
        _screen->hide();
        _screen->deleteLater();
    }
    _form = form;
    _owner = owner;
    // These pointed into the old screen. _opener and _split are set again only for the full form,
    // and clearing _detailBuilt makes showDetail() fill the new split even when the open id is the
    // same.
    _opener = nullptr;
    _split = nullptr;
    _detailBuilt = false;
    _shownDetail.reset();

    QList<std::pair<QString, QString>> items;
    for (const quotations::Segment& s : quotations::segments())
        items.append({s.value, s.label});
    auto* seg = new Seg<QString>({.items = items, .value = _segment, .onTap = [this](const QString& v) {
                                      if (_ref)
                                          _ref->read(quotations::_quotationFilter.notifier)->setState(v);
                                  }});
    seg->setObjectName(QStringLiteral("quotations.segments"));
    _seg = seg;

    auto* loaded = new List({
        .builder = [this, form](const QList<QuotationCard>& list) -> QWidget* {
            return form == Form::narrow ? cards(list) : table(list);
        },
        .onRetry =
            [this] {
                // _segment is read at the tap, so the retry is for the segment shown now and not
                // the one from when the screen was made.
                if (_ref)
                    _ref->invalidate(quotationsProvider(quotations::queryFor(_segment)));
            },
    });
    loaded->setObjectName(QStringLiteral("quotations.loaded"));
    _loaded = loaded;

    ScreenFields f;
    f.title = QStringLiteral("Quotations");
    f.gap = 16;
    if (owner) {
        f.newButton = new NewButton({.onPressed = [this] { kit::attempt(this, [this] { return add(); }); },
                                     .label = QStringLiteral("New quotation")});
        f.newButton->setObjectName(QStringLiteral("quotations.new"));
    }
    switch (form) {
    case Form::narrow:
        f.children = {seg, loaded};
        // Marks the lists as changed and finishes at once, without waiting for the new read.
        f.onRefresh = [this]() -> QCoro::Task<> {
            if (_ref)
                Doing::changed(*_ref, {QStringLiteral("quotations")});
            co_return;
        };
        break;
    case Form::wide: f.wideBody = new WidePage({.children = {seg, loaded}, .gap = 16}); break;
    case Form::full: {
        auto* list = new PaneList({.children = {seg, loaded}, .gap = 16, .padding = QMargins(24, 24, 24, 32)});
        // Turns a path into a selection: an id found after kPrefix, such as 7 in "/quotation/7",
        // is stored as the open quotation and the path counts as handled. For other paths it
        // returns false.
        _opener = new Opener(
            [this](const QString& path) {
                const std::optional<QString> id = wide::idIn(path, kPrefix);
                if (!id || !_ref)
                    return false;
                _ref->read(quotations::_openQuotation.notifier)->setState(*id);
                return true;
            },
            std::nullopt, list);
        _opener->setObjectName(QStringLiteral("quotations.opener"));
        _split = new SplitView({.list = _opener, .detail = new QWidget, .detailWidth = 440});
        _split->setObjectName(QStringLiteral("quotations.split"));
        f.wideBody = _split;
        break;
    }
    }
    _screen = new Screen(f);
    layout()->addWidget(_screen);
}

void QuotationsScreen::showDetail()
{
    // An unchanged id keeps the QuotationScreen in the pane along with its state. The flag is
    // needed too: in a new split both ids can be none, and the pane must still get its "Choose a
    // quotation" note.
    if (!_split || (_detailBuilt && _shownDetail == _open))
        return;
    _detailBuilt = true;
    _shownDetail = _open;
    SplitDetailFields fields{
        .name = QStringLiteral("quotations"),
        .nothing = {.text = QStringLiteral("Choose a quotation on the left to see it here."), .icon = Icon::touch_app},
        .onClose =
            [this] {
                if (_ref)
                    _ref->read(quotations::_openQuotation.notifier)->setState(std::nullopt);
            },
        .make = [](const QString& id) -> QWidget* { return new QuotationScreen(id); }};
    showInSplit(_split, _open, fields);
}

QWidget* QuotationsScreen::empty() const
{
    auto* note = new EmptyNote({.text = quotations::emptyText(_segment), .icon = Icon::description});
    note->setObjectName(QStringLiteral("quotations.empty"));
    return note;
}

QWidget* QuotationsScreen::cards(const QList<QuotationCard>& list)
{
    if (list.isEmpty())
        return empty();
    const VeColors& c = VeContext::c(this);
    auto* column = new Col({.gap = 14});
    column->setObjectName(QStringLiteral("quotations.cards"));
    for (const QuotationCard& q : list) {
        const quotations::Chip chip = quotations::statusChip(q.status);
        QWidget* revision = nullptr;
        if (const QString words = quotations::revisionWords(q.revision); !words.isEmpty())
            revision = new Muted({.text = words});
        auto* top =
            new ChipRow({.chips = {new VeChip({.text = chip.label, .tone = chip.tone}),
                                   new Mono({.text = QStringLiteral("Q-") + QString::number(q.number)}), revision}});
        VText* next = kit::text(this, quotations::nextLine(q, platform::time::now()),
                                {.size = 14, .weight = 500, .color = q.isLate ? c.warn : c.muted});
        next->setObjectName(QStringLiteral("quotation.next"));
        // The handler holds the finished path and not q, which is only a reference into the list.
        const QString path = quotations::quotationPath(q.id);
        auto* card = new VeCard(
            {.child = new Col({.gap = 6,
                               .children = {top, kit::text(this, q.title, {.size = 17, .weight = 500}),
                                            kit::text(this, q.client, {.size = 15, .color = c.muted}), next}}),
             .onTap = [this, path] {
                 if (platform::router::Router* router = wide::routerOf(this))
                     router->push(path);
             }});
        card->setObjectName(QStringLiteral("quotation.card"));
        column->add(card);
    }
    return column;
}

QWidget* QuotationsScreen::table(const QList<QuotationCard>& list)
{
    if (list.isEmpty())
        return empty();
    const VeColors& c = VeContext::c(this);
    QList<TRow> rows;
    for (const QuotationCard& q : list) {
        const bool open = _form == Form::full && _open == q.id;
        // Number 12 for the client "Bakery" gives "Q-12 · Bakery", followed by the revision words
        // if there are any.
        QString second = QStringLiteral("Q-") + QString::number(q.number) + QStringLiteral(" · ") + q.client;
        if (const QString words = quotations::revisionWords(q.revision); !words.isEmpty())
            second += QStringLiteral(" · ") + words;
        const quotations::Chip chip = quotations::statusChip(q.status);
        auto* state = new VeChip({.text = chip.label, .tone = chip.tone});
        QWidget* next = nullptr;
        // Where the project can be started, a button takes the place of the text in the last
        // column, so a row shows one or the other.
        if (q.allowedActions.contains(QStringLiteral("start_project"))) {
            const QString start = quotations::startProjectPath(q.id);
            auto* button = new VeButton({.label = QStringLiteral("Start the project"),
                                         .onPressed =
                                             [this, start] {
                                                 if (platform::router::Router* router = wide::routerOf(this))
                                                     router->push(start);
                                             },
                                         .kind = Btn::outline,
                                         .height = 36});
            button->setObjectName(QStringLiteral("quotation.start"));
            // Maximum stops the button from growing past its size hint to fill the column.
            button->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
            next = button;
        } else {
            next = wide::cellText(this, quotations::nextLine(q, platform::time::now()),
                                  {.color = q.isLate ? c.warn : c.muted, .size = 14, .weight = 500});
            next->setObjectName(QStringLiteral("quotation.next"));
        }
        const QString path = quotations::quotationPath(q.id);
        rows.append(TRow{
            .cells = {wide::cellTwo(this, q.title, second, {.weight = open ? 600 : 500}), state, next},
            .onTap = [this, path] { wide::openPath(this, path); },
            .selected = open,
            .height = 60,
        });
    }
    auto* t = new VeTable({.columns = {{.label = QStringLiteral("Quotation")},
                                       {.label = QStringLiteral("State"), .width = 180},
                                       {.label = QStringLiteral("What is next"), .width = 230}},
                           .rows = rows,
                           .flexWidth = 220});
    t->setObjectName(QStringLiteral("quotations.table"));
    return t;
}

QCoro::Task<> QuotationsScreen::add()
{
    const QPointer<QuotationsScreen> self(this);
    // Made before the form opens, so that creating the quotation and marking the lists do not
    // depend on this screen.
    const std::shared_ptr<platform::state::ConsumerRef> ref = scaffold::detached();
    if (!ref)
        co_return;
    const std::shared_ptr<Api> api = Doing::api(*ref);
    const QString org = ref->read(orgIdProvider);
    // A shared slot for the new id. askForm() only tells whether the form was saved, so added()
    // leaves the id here for the steps after it.
    auto made = std::make_shared<std::optional<QString>>();
    pieces::Submit submit = [api, ref, org, made](QJsonObject a) { return added(api, ref, org, made, std::move(a)); };
    QList<pieces::Ask> fields;
    fields.append({.key = QStringLiteral("client"), .label = QStringLiteral("Client")});
    fields.append({.key = QStringLiteral("title"),
                   .label = QStringLiteral("What is it for"),
                   .hint = QStringLiteral("For example: labelling machine")});
    fields.append(
        {.key = QStringLiteral("requirement_notes"), .label = QStringLiteral("What the client wants"), .lines = 4});
    fields.append({.key = QStringLiteral("prepare_by"),
                   .label = QStringLiteral("Prepare the quotation by"),
                   .kind = pieces::AskKind::day,
                   .hint = QStringLiteral("No date")});
    pieces::AskFormOptions options;
    options.about = QStringLiteral("Add the client and what they ask for. The PDF can be uploaded when it is ready.");
    const bool saved = co_await pieces::askForm(self, QStringLiteral("Add the quotation"), fields, submit,
                                                QStringLiteral("New quotation"), options);
    // Nothing is opened after a cancelled form, when the screen has gone, or when the reply gave
    // an empty id.
    if (!saved || !self || !*made || made->value().isEmpty())
        co_return;
    // The form is asked for here and not at the start, since the window may have been resized
    // meanwhile. In the full form the id is only stored, and rebuild() shows it once the list
    // holds it.
    if (WideContext::isFull(self)) {
        ref->read(quotations::_openQuotation.notifier)->setState(**made);
    } else if (platform::router::Router* router = wide::routerOf(self)) {
        router->push(quotations::quotationPath(**made));
    }
}

} // namespace screens::quotations
