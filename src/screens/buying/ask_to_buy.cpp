// The ask-to-buy form: a new purchase request, one prefilled from a project's list lines, or a
// change of an existing request that is then sent again.
#include "screens/buying.h"

#include "core/typed_amount.h"
#include "kit/foundation/unsent.h"
#include "kit/foundation/keys.h"

#include <QPainter>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "pieces/file_picker.h"
#include "core/format.h"
#include "core/session.h"
#include "kit/theme.h"
#include "data/doing.h"
#include "data/reads/buying.h"
#include "data/reads/derived.h"
#include "data/reads/org.h"
#include "data/reads/project.h"
#include "data/writes/buying.h"
#include "platform/router/router.h"
#include "platform/state/state.h"
#include "platform/time/timing.h"
#include "screens/buying/doing.h"
#include "screens/buying/parts.h"
#include "pieces/amount_text.h"
#include "screens/buying/rules.h"
#include "pieces/avatar.h"
#include "kit/inputs.h"
#include "kit/kit.h"
#include "api/models/buying.h"
#include "api/models/projects.h"
#include "pieces/rebuilding.h"
#include "pieces/screen.h"
#include "kit/sheets.h"
#include "pieces/task_rows.h"
#include "kit/wide.h"
#include "kit/text_fit.h"

namespace screens::buying {

using namespace core;
using namespace kit;
using namespace data;
using namespace data::reads;
using namespace kit::foundation;
using namespace pieces;

using api::models::MaterialLine;

namespace {

// An empty string means there is nothing to show for this field, either because no send was
// refused or because the refusal names other fields. Callers test the result with isEmpty, and the
// sections also use it as part of their keys, so a new message has its section made again.
QString errorOf(const std::optional<ApiError>& error, const char* field)
{
    if (!error)
        return {};
    return error->field(QString::fromLatin1(field)).value_or(QString());
}

// One of the three kind tiles: an icon over its label, highlighted when chosen.
class KindTile : public Pressable {
public:
    KindTile(Icon icon, QString label, bool chosen, std::function<void()> onTap) : _icon(icon), _label(std::move(label))
    {
        setAccessibleName(_label);
        setRadius(12);
        setChosen(chosen);
        onPressed = std::move(onTap);
        setFixedHeight(76);
        setMinimumWidth(90);
    }

protected:
    void paintBackground(QPainter& p) override
    {
        const VeColors& c = VeContext::c(this);
        p.setRenderHint(QPainter::Antialiasing);
        // A pen draws half its width on each side of the line. The outline is drawn in by 0.75,
        // half of the 1.5 pen, because otherwise the widget's edge would cut off its outer half.
        const QRectF r = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
        const bool chosen = isChosen();
        p.setPen(QPen(chosen ? c.primary : c.strongLine, chosen ? 2 : 1.5));
        p.setBrush(chosen ? c.soft : c.surface);
        p.drawRoundedRect(r, 12, 12);
    }
    void paintContent(QPainter& p) override
    {
        const VeColors& c = VeContext::c(this);
        const QColor ink = isChosen() ? c.ink : c.ink2;
        // The icon is centred by hand: in a tile 90 wide, (90 - 24) / 2 puts it at x 33. It takes
        // y 14 to 38 and the label takes 44 to 66, which fits the fixed height of 76. A change to
        // that height means changing these numbers too.
        drawIcon(p, _icon, QRectF((width() - 24) / 2.0, 14, 24, 24), ink, 24);
        TextStyle s;
        s.size = 15;
        s.weight = 600;
        p.setFont(s.font());
        p.setPen(ink);
        p.drawText(QRectF(4, 44, width() - 8, 22), Qt::AlignHCenter | Qt::AlignVCenter, _label);
    }

private:
    Icon _icon;
    QString _label;
};

} // namespace

// The order here matters. The controllers, the first item and the slots must exist before the
// first rebuild(), which lays them out and reads them. _ref must be set as well, since rebuild()
// returns at once without it.
AskToBuyScreen::AskToBuyScreen(Args args, QWidget* parent)
    : QWidget(parent), _project(std::move(args.project)), _lines(std::move(args.lines)), _edit(std::move(args.edit))
{
    setObjectName(QStringLiteral("AskToBuyScreen"));
    _draft = new unsent::Draft(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    _vendor = new TextController(QString(), this);
    _note = new TextController(QString(), this);
    _link = new TextController(QString(), this);
    // One blank item makes the form usable while the reads are still under way. fillOnce() throws
    // it away when it puts in the real items.
    _items.append(makeItem({}, {}, {}, std::nullopt));
    // The slots are made once and belong to the screen, not to a layout. layoutForm() moves them
    // between the one-column and the two-column form, so the fields inside keep their text. They
    // stay hidden until they have a place there.
    for (Holder** slot : {&_forSlot, &_itemsSlot, &_whenSlot, &_noteSlot, &_filesSlot, &_moreSlot, &_footSlot}) {
        *slot = new Holder({.hidesEmpty = true}, this);
        (*slot)->hide();
    }
    _forSlot->setObjectName(QStringLiteral("ask.for"));
    _itemsSlot->setObjectName(QStringLiteral("ask.items"));
    _whenSlot->setObjectName(QStringLiteral("ask.when"));
    _noteSlot->setObjectName(QStringLiteral("ask.note"));
    _filesSlot->setObjectName(QStringLiteral("ask.files"));
    _moreSlot->setObjectName(QStringLiteral("ask.more"));
    _footSlot->setObjectName(QStringLiteral("ask.footer"));
    _ref = scaffold::link(this, [this] { rebuild(); });
    kit::onThemeChange(this, [this] {
        _itemsKey.clear();
        refreshParts();
    });
    rebuild();
}

AskToBuyScreen::~AskToBuyScreen() = default;

// The controllers belong to the screen, so an item's text outlives the row that shows it and a row
// can be made again without loss. howMany has no connection because neither the count nor the
// total reads it. lineId ties the item to a line of the project's list and is empty for one typed
// by hand.
AskToBuyScreen::Item AskToBuyScreen::makeItem(const QString& name, const QString& howMany, const QString& amount,
                                              std::optional<QString> lineId)
{
    Item item{new TextController(name, this), new TextController(howMany, this), new TextController(amount, this),
              std::move(lineId)};
    // The count and the total follow every keystroke; the rows stay as they are.
    for (TextController* t : {item.name, item.amount})
        connect(t, &TextController::changed, this, [this] { refreshParts(); });
    return item;
}

// An estimate of zero becomes an empty amount, so the field shows its hint and the person need not
// delete a 0 before typing.
AskToBuyScreen::Item AskToBuyScreen::fromLine(const MaterialLine& line)
{
    const QString amount = format::isZero(line.estimatedCost) ? QString() : format::quantity(line.estimatedCost);
    return makeItem(line.item, buying::howManyText(line.quantity, line.unit), amount, line.id);
}

// An index out of range is ignored. The rows on screen are still bound to these controllers, so a
// caller must raise _itemsMade before the next refreshParts() to have the rows made again.
// deleteLater puts the deletion off until control is back in the event loop, which leaves time for
// that.
void AskToBuyScreen::dropItem(int index)
{
    if (index < 0 || index >= _items.size())
        return;
    const Item item = _items.takeAt(index);
    for (TextController* t : {item.name, item.howMany, item.amount})
        t->deleteLater();
}

// Reads what the form depends on, then fills, lays out and refreshes, in that order:
// refreshParts() does nothing until layoutForm() has made a screen. It may run many times, because
// fillOnce() fills a single time, layoutForm() acts on a changed form, and refreshParts() keeps
// the sections whose key is the same.
void AskToBuyScreen::rebuild()
{
    if (!_ref)
        return;
    // Without a session this read can throw. The form is still shown then, and _owner keeps the
    // value it had.
    try {
        _owner = _ref->watch(isOwnerProvider);
    } catch (const std::exception& e) {
        qDebug() << "ask to buy: no session:" << e.what();
    }
    _ceo = _ref->watch(ceoNameProvider);
    // The project the form was opened with is taken on the first pass alone. Taking it again on a
    // later pass would undo a choice made since in pickProject().
    if (!_chosenRead) {
        _chosenRead = true;
        _chosen = _project;
    }
    const auto active = _ref->watch(projectsProvider(QStringLiteral("active")));
    _active = active.hasValue() ? active.value() : QList<api::models::Project>{};
    // Emptied before the read, so that while a newly chosen project's lines are loading,
    // pickable() does not offer those of the previous one.
    _materials.clear();
    if (_chosen) {
        const auto lines = _ref->watch(materialsProvider(*_chosen));
        if (lines.hasValue())
            _materials = lines.value();
    }
    // The last request read is kept when a later pass has no value, so send() can still look up
    // its allowed actions.
    if (_edit) {
        const auto request = _ref->watch(purchaseProvider(*_edit));
        if (request.hasValue())
            _request = request.value();
    }
    fillOnce(_request, _materials);
    _friday = buying::comingFriday(platform::time::today());
    layoutForm();
    refreshParts();
}

// Puts the starting values into the form a single time. The early returns leave _filled false, so
// the next rebuild() tries again once the awaited data is there. After that, a reload of the same
// data must not overwrite what the person has typed.
void AskToBuyScreen::fillOnce(const std::optional<api::models::PurchaseDetail>& request,
                              const QList<MaterialLine>& lines)
{
    if (_filled)
        return;
    if (_edit && !request)
        return;
    // The form was opened with ticked lines, but the project's list has not come yet. Filling now
    // would leave one blank item and lose the ticked ones.
    if (!_lines.isEmpty() && lines.isEmpty())
        return;
    _filled = true;
    while (!_items.isEmpty())
        dropItem(0);
    // The items follow the order of the project's list, not that of _lines. An id that is no
    // longer in the list is passed over, and if none is left the blank item below takes their
    // place.
    if (!_edit) {
        for (const MaterialLine& l : lines)
            if (_lines.contains(l.id))
                _items.append(fromLine(l));
    } else {
        const api::models::PurchaseDetail& r = *request;
        _purchaseKind = r.kind;
        // A project with an empty id counts as no project, so the picker and the request see no
        // choice instead of an empty one.
        _chosen = r.project && !r.project->id.isEmpty() ? std::optional<QString>(r.project->id) : std::nullopt;
        for (const api::models::PurchaseLine& l : r.lines) {
            const QString amount =
                core::money::Amount::of(l.estimatedCost).isZero() ? QString() : format::quantity(l.estimatedCost);
            _items.append(makeItem(l.item, buying::howManyText(l.quantity, l.unit), amount, l.materialLine));
        }
        _vendor->setText(r.vendor.value_or(QString()));
        _note->setText(r.description);
        _link->setText(r.link);
        _neededBy = r.neededBy;
        // The request holds a date but not the pill it came from, so a saved date is shown under
        // "pick", even when it happens to be today's. syncWhen() then writes the date on that
        // pill.
        _neededWhen = r.neededBy ? QStringLiteral("pick") : QString();
    }
    if (_items.isEmpty())
        _items.append(makeItem({}, {}, {}, std::nullopt));
    _itemsKey.clear();
    // The number is part of the items section's key. Raising it makes refreshParts() build new
    // rows for the new controllers, where the old rows are bound to deleted ones.
    ++_itemsMade;
}

// Leaves out lines that are already in the form, so the same line cannot be picked twice. With
// lines A, B and C, where A is in the form and C is in another state than not_requested, only B is
// offered. Removing A's item from the form makes A pickable again.
QList<MaterialLine> AskToBuyScreen::pickable() const
{
    QSet<QString> taken;
    for (const Item& i : _items)
        if (i.lineId)
            taken.insert(*i.lineId);
    QList<MaterialLine> out;
    for (const MaterialLine& l : _materials)
        if (l.state == QLatin1String("not_requested") && !taken.contains(l.id))
            out.append(l);
    return out;
}

void AskToBuyScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The route's page puts the form in a dialog only once it stands there.
    layoutForm();
}

void AskToBuyScreen::layoutForm()
{
    const bool dialog = PaneScope::kindOf(this) == PaneKind::dialog;
    const QString title = _edit ? QStringLiteral("Change the request")
        : _owner                ? QStringLiteral("New purchase")
                                : QStringLiteral("Ask to buy");
    // The two questions that change the layout are packed into one number: 0 is a plain page, 1 a
    // dialog, 2 an owner's page and 3 an owner's dialog. While the number stays the same the
    // screen is kept, so repeated calls from rebuild() and showEvent() cost nothing and disturb no
    // focus.
    const int form = (dialog ? 1 : 0) + (_owner ? 2 : 0);
    if (_screen && form == _form)
        return;
    _form = form;
    // The slots are taken back from the old screen before it goes. A Qt parent deletes its
    // children, so the sections and the fields in them would otherwise be deleted with it.
    QList<Holder*> parts = {_forSlot, _itemsSlot, _whenSlot, _noteSlot, _filesSlot, _moreSlot, _footSlot};
    for (Holder* s : parts)
        s->setParent(this);
    if (_screen) {
        // The deletion comes later, so the old screen is hidden and taken out of the layout now.
        // Otherwise it would stand beside the new one until the event loop runs.
        _screen->hide();
        layout()->removeWidget(_screen);
        _screen->deleteLater();
    }
    ScreenFields f;
    f.title = title;
    f.gap = 24;
    if (dialog) {
        auto* left = new Col({.gap = 24, .children = {_forSlot, _itemsSlot}});
        auto* right = new Col({.gap = 24, .children = {_whenSlot, _noteSlot, _filesSlot, _moreSlot}});
        auto* row = new QWidget;
        QHBoxLayout* h = scaffold::bareRow(row, 28);
        h->addWidget(left, 1, Qt::AlignTop);
        h->addWidget(right, 1, Qt::AlignTop);
        f.children = {row};
    } else {
        f.children = {_forSlot, _itemsSlot, _whenSlot, _noteSlot, _filesSlot, _moreSlot};
        auto* close =
            new BarButton({.icon = Icon::close, .tooltip = QStringLiteral("Close without sending"), .onTap = [this] {
                               if (platform::router::Router* router = wide::routerOf(this))
                                   router->pop();
                           }});
        close->setObjectName(QStringLiteral("ask.close"));
        f.leading = close;
    }
    f.footer = _footSlot;
    // Qt hides a widget when its parent changes, so the slots that were moved above have to be
    // shown again.
    for (Holder* s : parts)
        s->show();
    _screen = new Screen(f);
    layout()->addWidget(_screen);
}

// Takes a snapshot of the form. send() uses this one result for the local check and for both
// request bodies, so what was checked is also what is sent, even if the person goes on typing
// while the request is under way.
buying::RequestInput AskToBuyScreen::currentInput() const
{
    buying::RequestInput in;
    in.kind = _purchaseKind;
    in.project = _chosen;
    in.vendor = _vendor->text();
    in.note = _note->text();
    in.link = _link->text();
    in.neededBy = _neededBy;
    for (const Item& i : _items)
        in.items.append({i.name->text(), i.howMany->text(), i.amount->text(), i.lineId});
    in.items = buying::sendableItems(in.items);
    return in;
}

// Brings the whole form in line with the state and is called after each change to it. For a
// section that has a sync method, keyed() comes first, because making the section sets the
// pointers in _parts that its sync method then updates.
void AskToBuyScreen::refreshParts()
{
    if (!_screen)
        return;
    const VeColors& c = VeContext::c(this);
    // Makes a slot's section again when its key differs from the one stored on the slot. The test
    // for content is needed for the first run: with no error and no files the key is empty, which
    // equals the property that was never set, and the section would not be made at all.
    auto keyed = [](Holder* slot, const QString& key, const std::function<QWidget*()>& make) {
        if (slot->property("key").toString() == key && slot->content())
            return;
        slot->setProperty("key", key);
        slot->set(make());
    };
    // A section is made again only for what the person did not touch (a message after a send,
    // items taken away); what they use changes in place and stays the same widgets.
    keyed(_forSlot, errorOf(_error, "project_id"), [this] { return forSection(); });
    syncFor();
    // Without an error the key looks like "|3". Adding an item leaves it as it is and syncItems()
    // puts in the one new row. Removing an item raises the number, so the rows are made again.
    keyed(_itemsSlot, errorOf(_error, "lines") + u'|' + QString::number(_itemsMade), [this] { return itemsSection(); });
    syncItems();
    keyed(_whenSlot, QStringLiteral("when"), [this] { return whenSection(); });
    syncWhen();
    // The field's title is made from these two values, so the section follows them. The typed note
    // lives in the _note controller and survives the change.
    keyed(_noteSlot, QString::number(_owner) + _ceo, [this] { return noteSection(); });
    QString files;
    // The key joins the paths, so adding or removing a file makes the rows again.
    for (const UploadFile& f : _files)
        files += f.path + u'|';
    keyed(_filesSlot, files, [this] { return filesSection(); });
    keyed(_moreSlot, QStringLiteral("more"), [this] { return moreSection(); });
    syncMore();

    // The footer: the count and the total follow; the send button keeps its busy state.
    int named = 0;
    core::money::Amount total;
    for (const Item& i : _items) {
        named += i.name->text().trimmed().isEmpty() ? 0 : 1;
        total += buying::typedAmount(i.amount->text());
    }
    const QString count = named == 1 ? QStringLiteral("1 item") : QString::number(named) + QStringLiteral(" items");
    const QString label = _edit ? QStringLiteral("Send again to ") + _ceo
        : _owner                ? QStringLiteral("Save and approve")
                                : QStringLiteral("Send to ") + _ceo + QStringLiteral(" (CEO)");
    // The bar is made when there is none yet or the slot holds something else. After that only the
    // texts change, because a new button in the middle of a send would lose its busy state.
    if (!_foot.bar || _footSlot->content() != _foot.bar) {
        auto* summary = new QWidget;
        summary->setObjectName(QStringLiteral("ask.summary"));
        QHBoxLayout* h = scaffold::bareRow(summary, 8);
        VText* countText = kit::text(this, count, {.size = 15, .color = c.ink2}, 1);
        countText->setObjectName(QStringLiteral("ask.count"));
        h->addWidget(countText, 0, Qt::AlignVCenter);
        h->addStretch(1);
        h->addWidget(kit::text(this, QStringLiteral("Total "), {.size = 15, .color = c.ink2}, 1), 0, Qt::AlignVCenter);
        VText* totalText =
            pieces::amountText(this, format::money(total.text()), {.size = 22, .height = 28, .weight = 600});
        totalText->setObjectName(QStringLiteral("ask.total"));
        h->addWidget(totalText, 0, Qt::AlignVCenter);
        auto* sendButton = new ActionButton({.label = label,
                                             .onPressed = [this]() -> QCoro::Task<> { co_await send(); },
                                             .kind = Btn::primary,
                                             .icon = Icon::send});
        sendButton->setObjectName(QStringLiteral("ask.send"));
        kit::foundation::pressOnEnter(this, sendButton);
        auto* bar = new FootBar({.buttons = {summary, sendButton}});
        _foot = {bar, countText, totalText, sendButton};
        _footSlot->set(bar);
        return;
    }
    _foot.count->setText(count);
    _foot.total->setText(format::money(total.text()));
    if (_foot.send->label() != label)
        _foot.send->setLabel(label);
}

QWidget* AskToBuyScreen::forSection()
{
    auto* col = new Col({.gap = 12});
    col->add(kit::text(this, QStringLiteral("For"), {.size = 17, .weight = 600}, 1));
    auto* tiles = new QWidget;
    QHBoxLayout* h = scaffold::bareRow(tiles, 10);
    const QList<std::tuple<QString, QString, Icon>> kinds = {
        {QStringLiteral("project"), QStringLiteral("Project"), Icon::folder},
        {QStringLiteral("general"), QStringLiteral("General work"), Icon::work},
        {QStringLiteral("company"), QStringLiteral("Company"), Icon::business}};
    _parts.tiles.clear();
    for (const auto& [key, label, icon] : kinds) {
        auto* tile = new KindTile(icon, label, key == _purchaseKind, [this, key] { setKind(key); });
        tile->setObjectName(QStringLiteral("ask.kind:") + key);
        h->addWidget(tile, 1);
        _parts.tiles.insert(key, tile);
    }
    col->add(tiles);
    const VeColors& c = VeContext::c(this);
    auto* texts = new Holder;
    texts->setObjectName(QStringLiteral("ask.projectText"));
    auto* inner = new QWidget;
    QHBoxLayout* r = scaffold::bareRow(inner, 12);
    r->addWidget(new IconTile({.icon = Icon::folder, .tone = QStringLiteral("grey"), .size = 40}), 0, Qt::AlignVCenter);
    r->addWidget(texts, 1, Qt::AlignVCenter);
    r->addWidget(new IconView(Icon::expand_more, 24, c.ink2), 0, Qt::AlignVCenter);
    auto* card = new VeCard({.child = inner, .padding = {14, 12, 14, 12}, .onTap = [this] { pickProject(); }});
    card->setObjectName(QStringLiteral("ask.project"));
    col->add(card);
    _parts.projectCard = card;
    _parts.projectTexts = texts;
    // This start value differs from the empty string that stands for "no project", so the first
    // syncFor() finds a difference and fills in the text even when nothing is chosen.
    _parts.projectShown = QStringLiteral("\x1f-");
    if (const QString e = errorOf(_error, "project_id"); !e.isEmpty()) {
        VText* t = kit::text(this, e, {.size = 13, .color = c.danger});
        t->setObjectName(QStringLiteral("ask.projectError"));
        t->setProperty(kit::foundation::kShowsMessage, true);
        // The message cannot be typed into, so focus sent to it goes on to the card, where the
        // person can choose a project.
        t->setFocusProxy(card->tapArea());
        col->add(t);
    }
    return col;
}

// The tiles are compared with _purchaseKind and the card is shown for the kind "project" alone.
// Until the active projects have been read there is no name to find, so the card shows its prompt,
// and a later rebuild() fills it in.
void AskToBuyScreen::syncFor()
{
    for (auto it = _parts.tiles.cbegin(); it != _parts.tiles.cend(); ++it)
        if (it.value())
            it.value()->setChosen(it.key() == _purchaseKind);
    if (!_parts.projectCard || !_parts.projectTexts)
        return;
    _parts.projectCard->setVisible(_purchaseKind == QLatin1String("project"));
    const api::models::Project* chosen = nullptr;
    for (const api::models::Project& p : _active)
        if (_chosen && p.id == *_chosen) {
            chosen = &p;
            break;
        }
    // Name and client are joined with a separator, so that a change in either is noticed. Without
    // it, "AB" with "C" and "A" with "BC" would look the same and the old text would stay.
    const QString shown = chosen ? chosen->name + u'\x1f' + chosen->client : QString();
    if (shown == _parts.projectShown)
        return;
    _parts.projectShown = shown;
    const VeColors& c = VeContext::c(this);
    QWidget* texts = nullptr;
    if (chosen)
        texts = new Col({.children = {kit::text(this, chosen->name, {.size = 16, .weight = 600}, 1),
                                      chosen->client.isEmpty()
                                          ? nullptr
                                          : kit::text(this, chosen->client, {.size = 14, .color = c.ink2}, 1)}});
    else
        texts = kit::text(this, QStringLiteral("Choose a project"), {.size = 16, .color = c.muted}, 1);
    texts->setObjectName(QStringLiteral("ask.projectName"));
    _parts.projectTexts->set(texts);
}

// Makes the row for one item and enters it in _parts.rows under the item's name controller.
// syncItems() looks there to see which items still need a row, and addItem() and removeItem() use
// it to find the field to focus. Only the first row has labels, which serve as column headings for
// the rest.
QWidget* AskToBuyScreen::itemRow(const Item& item, bool first)
{
    const VeColors& c = VeContext::c(this);
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("ask.item"));
    auto* v = new QVBoxLayout(row);
    v->setContentsMargins(14, 12, 8, 12);
    v->setSpacing(10);
    auto* name = new VeField({.controller = item.name, .hint = QStringLiteral("What do you need?")});
    name->setObjectName(QStringLiteral("ask.itemName"));
    auto* top = new QWidget;
    QHBoxLayout* t = scaffold::bareRow(top, 4);
    t->addWidget(name, 1);
    // The button remembers the item's name controller and looks up its index when pressed, so the
    // row holds no position that could go out of date.
    const TextController* which = item.name;
    auto* remove = new BarButton({.icon = Icon::close,
                                  .tooltip = QStringLiteral("Remove"),
                                  .onTap =
                                      [this, which] {
                                          for (int i = 0; i < _items.size(); ++i)
                                              if (_items[i].name == which) {
                                                  removeItem(i);
                                                  return;
                                              }
                                      },
                                  .iconSize = 20,
                                  .colour = c.ink2});
    remove->setObjectName(QStringLiteral("ask.removeItem"));
    t->addWidget(remove, 0, Qt::AlignVCenter);
    v->addWidget(top);
    auto* how = new VeField({.label = first ? QStringLiteral("How many") : QString(),
                             .controller = item.howMany,
                             .hint = QStringLiteral("1")});
    how->setObjectName(QStringLiteral("ask.itemHowMany"));
    auto* amount = new VeField({.label = first ? QStringLiteral("Amount") : QString(),
                                .controller = item.amount,
                                .hint = QStringLiteral("0"),
                                .keyboardType = KeyboardKind::number,
                                .prefixText = QStringLiteral("\u20B9 ")});
    amount->setObjectName(QStringLiteral("ask.itemAmount"));
    if (QLineEdit* e = amount->lineEdit())
        e->setAlignment(Qt::AlignRight);
    auto* pair = new QWidget;
    QHBoxLayout* p = scaffold::bareRow(pair, 10);
    p->addWidget(how, 1);
    p->addWidget(amount, 1);
    p->addSpacing(44);
    v->addWidget(pair);
    _parts.rows.insert(item.name, {.row = row, .name = name, .remove = remove});
    return row;
}

QWidget* AskToBuyScreen::itemsSection()
{
    const VeColors& c = VeContext::c(this);
    auto* col = new Col({.gap = 12});
    col->add(kit::text(this, QStringLiteral("What do you need?"), {.size = 17, .weight = 600}, 1));
    auto* card = new ListCard;
    _parts.itemsCard = card;
    // The old entries point to rows that are being replaced. If they stayed, an item could seem to
    // have a row that is no longer in the card.
    _parts.rows.clear();
    const QString linesError = errorOf(_error, "lines");
    QWidget* refusedAmount = nullptr;
    QWidget* firstName = nullptr;
    for (int i = 0; i < _items.size(); ++i) {
        const Item& item = _items[i];
        QWidget* row = itemRow(item, i == 0);
        card->add(row);
        // Where the focus goes after a refused send: the first refused amount, else the first item.
        if (!linesError.isEmpty()) {
            // With two items of which only the second has an amount that cannot be read, the first
            // pass sets firstName and the second sets refusedAmount, which wins below. When the
            // first item's own amount is refused, firstName stays null, but it is not needed then.
            if (!refusedAmount && !core::money::readTyped(item.amount->text()).problem.isEmpty())
                refusedAmount = row->findChild<VeField*>(QStringLiteral("ask.itemAmount"));
            else if (i == 0)
                firstName = _parts.rows.value(item.name).name;
        }
    }
    auto* add = new VeRow({.title = QStringLiteral("Add another item"),
                           .leading = new IconView(Icon::add, 22, c.link),
                           .onTap = [this] { addItem(); },
                           .chevron = false,
                           .titleColor = c.link,
                           .titleWeight = 600});
    add->setObjectName(QStringLiteral("ask.addItem"));
    card->add(add);
    _parts.addRow = add;
    col->add(card);
    if (!linesError.isEmpty()) {
        VText* t = kit::text(this, linesError, {.size = 13, .color = c.danger});
        t->setObjectName(QStringLiteral("ask.linesError"));
        // The message is what a refused send brings into sight; the focus goes to its field.
        t->setProperty(kit::foundation::kShowsMessage, true);
        t->setFocusProxy(refusedAmount ? refusedAmount : firstName);
        col->add(t);
    }
    auto* pick = new Holder({.hidesEmpty = true});
    pick->setObjectName(QStringLiteral("ask.pickHolder"));
    _parts.pick = pick;
    col->add(pick);
    return col;
}

// Changes the items section in place so that typing and focus are kept. It relies on new items
// being appended: with two rows in the card, "Add another item" stands at position 2, and the
// third item's row goes in at 2, just above it.
void AskToBuyScreen::syncItems()
{
    ListCard* card = _parts.itemsCard;
    if (!card)
        return;
    // Items added since the card was made join it above "Add another item".
    for (int i = 0; i < _items.size(); ++i)
        if (!_parts.rows.contains(_items[i].name))
            card->insert(i, itemRow(_items[i], i == 0));
    // The form keeps at least one item, so a lone row cannot be removed. removeItem() holds to the
    // same rule.
    for (const ItemRow& r : std::as_const(_parts.rows))
        if (r.remove)
            r.remove->setEnabled(_items.size() > 1);
    if (!_parts.pick)
        return;
    const bool picks = _purchaseKind == QLatin1String("project") && !pickable().isEmpty();
    // The link is touched only when it has to appear or go away. Otherwise each keystroke would
    // replace it.
    if (picks == bool(_parts.pick->content()))
        return;
    if (!picks) {
        _parts.pick->set(QList<QWidget*>{});
        return;
    }
    const VeColors& c = VeContext::c(this);
    auto* link = new LinkText(
        {.text = QStringLiteral("Pick from the project\u2019s list"), .onTap = [this] { pickFromList(); }});
    link->setObjectName(QStringLiteral("ask.pick"));
    _parts.pick->set(buying::rowOf({new IconView(Icon::list, 20, c.link), link}, 4));
}

QWidget* AskToBuyScreen::whenSection()
{
    auto* col = new Col({.gap = 12});
    col->add(kit::text(this, QStringLiteral("Needed by"), {.size = 17, .weight = 600}, 1));
    _parts.when.clear();
    auto when = [this](const QString& key, const QString& label, Icon icon = Icon::none) {
        auto* pill = new Pill(label, icon);
        pill->setObjectName(QStringLiteral("ask.when:") + key);
        pill->setChosen(key == _neededWhen);
        pill->onPressed = [this, key] { tapWhen(key); };
        _parts.when.insert(key, pill);
        return pill;
    };
    col->add(new Two({.first = when(QStringLiteral("today"), QStringLiteral("Today")),
                      .second = when(QStringLiteral("tomorrow"), QStringLiteral("Tomorrow"))}));
    col->add(new Two({.first = when(QStringLiteral("week"), QStringLiteral("This week")),
                      .second = when(QStringLiteral("pick"), QStringLiteral("Pick a date"), Icon::calendar_today)}));
    return col;
}

// The date is written on the last pill only when it was picked there. A date that came from
// "Today" or "This week" leaves the label as "Pick a date".
void AskToBuyScreen::syncWhen()
{
    for (auto it = _parts.when.cbegin(); it != _parts.when.cend(); ++it)
        if (it.value())
            it.value()->setChosen(it.key() == _neededWhen);
    if (Pill* pick = _parts.when.value(QStringLiteral("pick")))
        pick->setLabel(_neededWhen == QLatin1String("pick") && _neededBy ? format::day(*_neededBy)
                                                                         : QStringLiteral("Pick a date"));
}

QWidget* AskToBuyScreen::noteSection()
{
    const QString title =
        _owner ? QStringLiteral("Note (optional)") : QStringLiteral("Note for ") + _ceo + QStringLiteral(" (optional)");
    auto* note =
        new VeField({.label = title, .controller = _note, .hint = QStringLiteral("Why it is needed"), .lines = 2});
    note->setObjectName(QStringLiteral("ask.noteField"));
    return note;
}

QWidget* AskToBuyScreen::filesSection()
{
    const VeColors& c = VeContext::c(this);
    auto* col = new Col({.gap = 8});
    col->add(kit::text(this, QStringLiteral("Files (optional)"), {.size = 17, .weight = 600}, 1));
    col->add(
        kit::text(this, QStringLiteral("The BOM, a quotation or a photo of the item."), {.size = 14, .color = c.ink2}));
    if (!_files.isEmpty()) {
        auto* card = new ListCard;
        for (int i = 0; i < _files.size(); ++i) {
            // The button holds the file's index. That stays right because each change of _files is
            // followed by refreshParts(), where the changed key makes new rows with new indexes.
            auto* remove = new BarButton({.icon = Icon::close,
                                          .tooltip = QStringLiteral("Remove the file"),
                                          .onTap = [this, i] { removeFile(i); },
                                          .iconSize = 20,
                                          .colour = c.ink2});
            auto* row = new VeRow(
                {.title = _files[i].name,
                 .leading = new IconTile({.icon = Icon::description, .tone = QStringLiteral("grey"), .size = 36}),
                 .trailing = remove,
                 .chevron = false});
            kit::fileNameRow(row);
            row->setObjectName(QStringLiteral("ask.file"));
            card->add(row);
        }
        col->add(card);
    }
    auto* add = new LinkText({.text = QStringLiteral("+ Add a file"), .onTap = [this] { addFileNow(); }});
    add->setObjectName(QStringLiteral("ask.addFile"));
    col->add(buying::rowOf({add}, 0));
    return col;
}

// The vendor and link fields are made even while the section is closed. Opening and closing only
// shows and hides their box in syncMore(), so the section's key can stay the same.
QWidget* AskToBuyScreen::moreSection()
{
    const VeColors& c = VeContext::c(this);
    auto* chevron = new IconView(_moreOpen ? Icon::expand_less : Icon::expand_more, 24, c.ink2);
    auto* head =
        new VeRow({.title = QStringLiteral("More details (optional)"),
                   .subtitle = QStringLiteral("Vendor, a link to the item"),
                   .trailing = chevron,
                   .onTap =
                       [this] {
                           // refreshParts() shows the box before the focus moves into it. The
                           // focus ring on the heading is what tells a key press from a tap, and
                           // after a tap the focus is left alone.
                           _moreOpen = !_moreOpen;
                           refreshParts();
                           // Opened from the keyboard: on into its first field.
                           if (_moreOpen && _parts.moreHead && _parts.moreHead->showsFocusRing() && _parts.vendor)
                               _parts.vendor->setFocus(Qt::TabFocusReason);
                       },
                   .titleWeight = 600});
    head->setObjectName(QStringLiteral("ask.moreHead"));
    auto* col = new Col({.gap = 12, .children = {head}});
    auto* fields = new Col({.gap = 12});
    auto* vendor = new VeField(
        {.label = QStringLiteral("Vendor"), .controller = _vendor, .hint = QStringLiteral("Shop or company")});
    vendor->setObjectName(QStringLiteral("ask.vendor"));
    auto* link = new VeField({.label = QStringLiteral("Link"),
                              .controller = _link,
                              .hint = QStringLiteral("https://\u2026"),
                              .keyboardType = KeyboardKind::url});
    link->setObjectName(QStringLiteral("ask.link"));
    fields->add(vendor);
    fields->add(link);
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("ask.moreFields"));
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(14, 0, 14, 14);
    v->addWidget(fields);
    col->add(box);
    _parts.moreHead = head;
    _parts.moreChevron = chevron;
    _parts.moreBox = box;
    _parts.vendor = vendor;
    _parts.link = link;
    auto* card = new VeCard({.child = col, .padding = {0, 0, 0, 0}});
    return card;
}

void AskToBuyScreen::syncMore()
{
    if (!_parts.moreBox)
        return;
    _parts.moreBox->setVisible(_moreOpen);
    if (_parts.moreChevron)
        _parts.moreChevron->setIcon(_moreOpen ? Icon::expand_less : Icon::expand_more);
    if (_parts.link) {
        const QString e = errorOf(_error, "link");
        // An empty message is passed on as no error, which clears the one from an earlier try as
        // soon as send() resets _error.
        _parts.link->setError(e.isEmpty() ? std::nullopt : std::optional<QString>(e));
    }
}

// ---- what the controls run

void AskToBuyScreen::setKind(const QString& kind)
{
    // The chosen project and the items are kept, so someone who taps another kind and comes back
    // finds them again.
    _purchaseKind = kind;
    refreshParts();
}

void AskToBuyScreen::addItem()
{
    // Pressed from the keyboard: on into the new item's name.
    auto* add = qobject_cast<Pressable*>(_parts.addRow.data());
    // Read before the refresh, while the focus is still on the pressed row. The new name field can
    // be looked up only after refreshParts(), which makes its row.
    const bool keyboard = add && add->showsFocusRing();
    _items.append(makeItem({}, {}, {}, std::nullopt));
    refreshParts();
    if (keyboard)
        if (VeField* name = _parts.rows.value(_items.last().name).name)
            name->setFocus(Qt::TabFocusReason);
}

void AskToBuyScreen::removeItem(int index)
{
    if (_items.size() <= 1 || index < 0 || index >= _items.size())
        return;
    dropItem(index);
    // The rows are laid out anew (the first one carries the labels); the focus goes to the
    // name of the item that took the removed one's place.
    ++_itemsMade;
    refreshParts();
    // If the last of three items (index 2) is removed, two are left and min(2, 1) gives the new
    // last one. If the first is removed, index 0 is the item that moved up.
    if (VeField* name = _parts.rows.value(_items.at(std::min<int>(index, int(_items.size()) - 1)).name).name)
        name->setFocus(Qt::OtherFocusReason);
}

void AskToBuyScreen::addFile(const UploadFile& file)
{
    _files.append(file);
    refreshParts();
}

void AskToBuyScreen::removeFile(int index)
{
    if (index >= 0 && index < _files.size())
        _files.removeAt(index);
    refreshParts();
}

// The screen may be gone by the time the picker closes, so self is tested before the file is
// added. Closing the picker without a choice leaves file empty and changes nothing.
QCoro::Task<> AskToBuyScreen::addFileNow()
{
    const QPointer<AskToBuyScreen> self(this);
    std::optional<UploadFile> file;
    const kit::Action pick = [this, &file]() -> QCoro::Task<> { file = co_await pieces::pickFile(this); };
    if (!co_await kit::attempt(this, pick))
        co_return;
    if (self && file)
        addFile(*file);
}

QCoro::Task<> AskToBuyScreen::pickFromList()
{
    const QPointer<AskToBuyScreen> self(this);
    // The lines are copied before the sheet opens. The ticked ids are then matched against the
    // same lines that were offered, even if a rebuild() changes _materials in the meantime.
    const QList<MaterialLine> lines = pickable();
    QList<sheets::Choice<QString>> choices;
    for (const MaterialLine& l : lines) {
        QString sub = buying::howManyText(l.quantity, l.unit);
        if (!format::isZero(l.estimatedCost))
            sub += QStringLiteral(" \u00B7 ") + format::money(l.estimatedCost);
        choices.append({.value = l.id, .label = l.item, .sub = sub});
    }
    std::optional<QList<QString>> ticked;
    const kit::Action pick = [this, &choices, &ticked]() -> QCoro::Task<> {
        ticked = co_await sheets::pickMany<QString>(this, std::move(choices));
    };
    if (!co_await kit::attempt(this, pick) || !self || !ticked || ticked->isEmpty())
        co_return;
    // A lone item without a name is the form's blank start, and the picked lines take its place
    // instead of standing below it. An item was dropped, so the rows must be made again, while the
    // appended ones need no such step.
    if (_items.size() == 1 && _items.first().name->text().trimmed().isEmpty()) {
        dropItem(0);
        ++_itemsMade;
    }
    for (const MaterialLine& l : lines)
        if (ticked->contains(l.id))
            _items.append(fromLine(l));
    refreshParts();
}

QCoro::Task<> AskToBuyScreen::pickProject()
{
    const QPointer<AskToBuyScreen> self(this);
    QList<sheets::Choice<QString>> choices;
    for (const api::models::Project& p : _active)
        choices.append({.value = p.id,
                        .label = p.name,
                        .sub = p.client.isEmpty() ? std::nullopt : std::optional<QString>(p.client)});
    sheets::PickOneOptions<QString> options;
    options.selected = _chosen;
    QString title = QStringLiteral("Which project?");
    std::optional<QString> picked;
    const kit::Action pick = [this, &choices, &title, &options, &picked]() -> QCoro::Task<> {
        picked = co_await sheets::pickOne<QString>(this, std::move(choices), std::move(title), std::move(options));
    };
    // A failed or cancelled sheet, or the same project picked again, ends here, so the items taken
    // from that project's list are kept.
    if (!co_await kit::attempt(this, pick) || !self || !picked || picked == _chosen)
        co_return;
    _chosen = *picked;
    // Lines of the previous project's lists go with it.
    for (int i = _items.size() - 1; i >= 0; --i)
        if (_items[i].lineId) {
            dropItem(i);
            ++_itemsMade;
        }
    if (_items.isEmpty())
        _items.append(makeItem({}, {}, {}, std::nullopt));
    // A refresh alone is not enough here, since the new project's lines have to be read, and
    // rebuild() does that.
    rebuild();
}

// The key is taken by value because the coroutine waits while the day sheet is open, and a
// reference could point to something gone by then. Cancelling the sheet leaves the earlier choice
// as it was.
QCoro::Task<> AskToBuyScreen::tapWhen(QString key)
{
    const QPointer<AskToBuyScreen> self(this);
    const QDate today = platform::time::today();
    std::optional<QDate> date;
    if (key == QLatin1String("today"))
        date = today;
    else if (key == QLatin1String("tomorrow"))
        date = today.addDays(1);
    else if (key == QLatin1String("week"))
        date = _friday;
    else {
        sheets::DayBounds bounds;
        bounds.first = today;
        const std::optional<QDate> initial = _neededBy ? _neededBy : std::optional<QDate>(today);
        std::optional<QDate> picked;
        const kit::Action pick = [this, &initial, &bounds, &picked]() -> QCoro::Task<> {
            picked = co_await sheets::pickDay(this, initial, bounds);
        };
        if (!co_await kit::attempt(this, pick) || !self || !picked)
            co_return;
        date = picked;
    }
    // Tapping the chosen pill again takes the date away. "pick" is left out of this, because
    // tapping it again means choosing another day.
    if (key == _neededWhen && key != QLatin1String("pick")) {
        _neededWhen.clear();
        _neededBy.reset();
    } else {
        _neededWhen = key;
        _neededBy = date;
    }
    refreshParts();
}

// Checks the form, creates or changes the request, uploads the files and, where allowed, sends it
// again. Each finished step is recorded in _createdId, _sentSignature or _files, so a retry after
// a failure goes on from there. After each wait self is tested before the screen's members are
// touched.
QCoro::Task<> AskToBuyScreen::send()
{
    const QPointer<AskToBuyScreen> self(this);
    // A second press does nothing while a send is under way or after one has succeeded.
    if (!_ref || _sending || _draft->isSent())
        co_return;
    _error.reset();
    refreshParts();

    const buying::RequestInput in = currentInput();
    // The check gives a message and the field it belongs to. Wrapped as an ApiError, it reaches
    // the sections in the same way as a refusal from the server, and nothing is sent.
    if (const auto check = buying::localCheck(in)) {
        _error = ApiError(400, check->first, FieldMessages{{check->second, check->first}});
        refreshParts();
        co_return;
    }
    // A request made by an earlier try is changed, never made twice.
    const bool fresh = !_edit && !_createdId;
    const QJsonObject body = buying::requestBody(in, fresh);
    // The signature is taken from the change form of the body even for a new request, so that a
    // retry compares like with like. If the create worked and an upload failed, an untouched form
    // gives the same signature and goes straight to the files, while an edited vendor leads to a
    // change first.
    const QJsonObject change = buying::requestBody(in, false);
    const QString signature = QString::fromUtf8(QJsonDocument(change).toJson(QJsonDocument::Compact));
    const std::shared_ptr<Api> api = Doing::api(*_ref);
    const QString org = _ref->read(orgIdProvider);
    const bool resend =
        _edit && _request && _request->allowedActions.value_or(QStringList()).contains(QStringLiteral("resend"));
    // The project and the files are held as they were at the press. The topics announced at the
    // end then match what was sent, and the upload loop can run over its copy while finished files
    // are taken out of _files.
    const std::optional<QString> project = _chosen;
    const QList<UploadFile> toSend = _files;
    // Once sent, the Buying list follows the request to the stage it now stands in.
    const auto follow = buying::doingOf(*_ref).follow;
    std::optional<QString> stage;
    // From here on, each way out that finds the screen still alive must set this back to false, or
    // the form could not be sent again.
    _sending = true;
    QString id;
    try {
        if (fresh) {
            const QJsonValue reply = co_await writes::buying::create(api, org, body);
            stage = buying::stageOf(reply.toObject().value(QLatin1String("status")).toString());
            if (!self)
                co_return;
            const QJsonValue made = reply.toObject().value(QLatin1String("id"));
            // The id may come as a number or as text. A number goes through qint64 because
            // QString::number on a double would turn 1234567 into "1.23457e+06".
            id = made.isDouble() ? QString::number(qint64(made.toDouble())) : made.toString();
            // Without an id the files have nowhere to go, so this counts as a failure. The handler
            // below catches it and clears _sending.
            if (id.isEmpty())
                throw ApiError(0, QString::fromLatin1(kit::kSomethingWentWrong));
            _createdId = id;
            _sentSignature = signature;
        } else {
            id = _edit ? *_edit : *_createdId;
            if (signature != _sentSignature) {
                const QJsonValue reply = co_await writes::buying::change(api, id, change);
                stage = buying::stageOf(reply.toObject().value(QLatin1String("status")).toString());
                if (!self)
                    co_return;
                _sentSignature = signature;
            }
        }
        for (const UploadFile& f : toSend) {
            co_await writes::buying::addFile(api, id, f);
            if (!self)
                co_return;
            // Sent once: a retry uploads only what is left.
            for (int i = 0; i < _files.size(); ++i)
                if (_files[i].path == f.path && _files[i].name == f.name) {
                    _files.removeAt(i);
                    break;
                }
            refreshParts();
        }
        // This comes last, so that the request goes back with its changes and files in place. If
        // only this step fails, a retry with an untouched form repeats this step alone.
        if (resend) {
            co_await writes::buying::act(api, id, QStringLiteral("resend"));
            stage = buying::stageAfter(QStringLiteral("resend"));
            if (!self)
                co_return;
        }
    } catch (const ApiError& e) {
        if (!self)
            co_return;
        _sending = false;
        _error = e;
        refreshParts();
        // An error that concerns only fields is already shown beside them by refreshParts() and
        // ends here. Others are passed on to whoever awaits send().
        if (!e.onlyFields())
            throw;
        co_return;
    } catch (...) {
        if (self)
            _sending = false;
        throw;
    }
    _sending = false;
    _draft->sent();
    // For request 42 in project 7 the topics are "purchases", "purchase:42" and "project:7", which
    // cover the list, the request itself and the project.
    QStringList topics{QStringLiteral("purchases"), QStringLiteral("purchase:") + id};
    if (project)
        topics << QStringLiteral("project:") + *project;
    Doing::changed(*_ref, topics);
    // There is no stage when a retry had only files left to upload, as neither a create, a change
    // nor a resend ran. The list then has nothing to follow.
    if (follow && stage)
        follow(id, *stage);
    const bool owner = _ref->read(isOwnerProvider);
    kit::toast(this, owner ? QStringLiteral("Saved and approved") : QStringLiteral("Sent to ") + _ceo);
    // Leaving the page comes last, because the lines above still use the screen and its _ref.
    if (platform::router::Router* router = wide::routerOf(this))
        router->pop();
}

} // namespace screens::buying
