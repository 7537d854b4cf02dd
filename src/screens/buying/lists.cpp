// A project's material and component lists: one at a time under a switch on the phone, both as
// tables on a wide window; lines are added, changed, removed, marked in stock, and the ticked
// ones go to the ask-to-buy form.
#include <QHBoxLayout>
#include <QPointer>
#include <QUrl>
#include <QVBoxLayout>

#include "core/api.h"
#include "core/format.h"
#include "core/session.h"
#include "kit/theme.h"
#include "data/doing.h"
#include "data/reads/project.h"
#include "data/writes/buying.h"
#include "platform/router/router.h"
#include "platform/state/state.h"
#include "screens/buying.h"
#include "screens/buying/doing.h"
#include "screens/buying/parts.h"
#include "pieces/amount_text.h"
#include "screens/buying/rules.h"
#include "pieces/ask_form.h"
#include "pieces/avatar.h"
#include "kit/inputs.h"
#include "kit/kit.h"
#include "api/models/projects.h"
#include "kit/loaded.h"
#include "pieces/rebuilding.h"
#include "pieces/screen.h"
#include "kit/sheets.h"
#include "kit/table.h"
#include "pieces/task_rows.h"
#include "kit/wide.h"
#include "kit/wide_layout.h"

namespace screens::buying {

using namespace core;
using namespace kit;
using namespace data;
using namespace data::reads;
using namespace kit::foundation;
using namespace pieces;

using api::models::MaterialLine;
using Lines = Loaded<QList<MaterialLine>>;

namespace {

using buying::push;

// The arguments are taken by value because the coroutine keeps them across the wait, when the
// caller's own copies may be gone. changed runs after the write has finished, so a write that
// throws leaves without announcing anything.
QCoro::Task<> patchLine(std::shared_ptr<Api> api, std::function<void()> changed, QString id, QJsonObject body)
{
    co_await writes::buying::changeLine(api, id, body);
    changed();
}

// Works like patchLine, but inStock says which way the mark goes, so this one coroutine serves
// both the stock and the unstock choice of the line sheet.
QCoro::Task<> stockLine(std::shared_ptr<Api> api, std::function<void()> changed, QString id, bool inStock)
{
    co_await writes::buying::setInStock(api, id, inStock);
    changed();
}

// The line's id is enough to remove it. As with the other writes, an exception skips changed and
// travels up to whoever awaits the task.
QCoro::Task<> removeLine(std::shared_ptr<Api> api, std::function<void()> changed, QString id)
{
    co_await writes::buying::removeLine(api, id);
    changed();
}

// Takes the project's id, since a new line has no id of its own yet. The body must already hold
// the kind and the stock mark, which addLine puts in before calling.
QCoro::Task<> postLine(std::shared_ptr<Api> api, std::function<void()> changed, QString project, QJsonObject body)
{
    co_await writes::buying::addLine(api, project, body);
    changed();
}

// A tick square that can be tapped on its own, apart from its row.
class Tick : public Pressable {
public:
    // The square does not flip itself when tapped: it only calls onTap. The new state comes back
    // through the shared ticked set, and the list is then built again with a fresh Tick.
    Tick(bool ticked, const QString& item, std::function<void()> onTap)
    {
        setObjectName(QStringLiteral("lists.tick"));
        setAccessibleName(QStringLiteral("Select ") + item);
        setFixedSize(32, 32);
        setRadius(8);
        auto* box = new TickBox(ticked, this);
        // The drawn box covers most of the square, so without this it would be the widget under
        // the pointer. Letting mouse events through leaves the tap to the Tick around it.
        box->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Centres the box: 4 + 24 + 4 fills the 32 pixel side, so the tap area reaches 4 pixels
        // past the drawing on each side.
        box->setGeometry(4, 4, 24, 24);
        onPressed = std::move(onTap);
        _ticked = ticked;
    }
    bool ticked() const { return _ticked; }

private:
    bool _ticked;
};

// The page: the project, its lines and the ticked set.
class ListsPage : public QWidget {
public:
    explicit ListsPage(QString id) : _id(std::move(id))
    {
        setObjectName(QStringLiteral("lists"));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        // Both holders must exist before the first rebuild, which fills them. They outlive the
        // screens around them: buildScreen moves the same two from one to the next.
        _content = new Holder({.hidesEmpty = true}, this);
        _content->setObjectName(QStringLiteral("lists.content"));
        _foot = new Holder({.hidesEmpty = true}, this);
        _foot->setObjectName(QStringLiteral("lists.footer"));
        // From here on, a change in something rebuild watches runs rebuild again. The same
        // function also serves the first fill and the switch between phone and wide.
        _ref = scaffold::link(this, [this] { rebuild(); });
        kit::followWide(this, [this](bool) { rebuild(); });
        // Colours are not part of the content key, so a new theme alone would look like no change.
        // Clearing the key first makes rebuild replace the content.
        kit::onThemeChange(this, [this] {
            _key.clear();
            rebuild();
        });
        rebuild();
    }

private:
    void rebuild()
    {
        // _ref is set when link returns, so a callback that arrives before then finds it null and
        // has nothing to read from.
        if (!_ref)
            return;
        const bool wide = WideContext::isWide(this);
        const auto project = _ref->watch(projectProvider(_id));
        // The ticked ids live in shared state under the project's id, and _ticked is a copy
        // refreshed on each pass. Code that changes ticks goes through setTicked rather than
        // writing to this field.
        _ticked = _ref->watch(buying::_pickedLines(_id));
        // The name is empty until the project has loaded. Its arrival therefore counts as a change
        // below and builds the screen a second time, now with the name in the wide title.
        const QString name = project.hasValue() ? project.value().name : QString();
        if (!_screen || wide != _wide || name != _name)
            buildScreen(wide, name);
        // The key is a text made of what the content shows, and equal keys mean the widgets can
        // stay. A closed project on the phone, with nothing ticked and its lines still loading,
        // gives "0|closed|material|#loading" when the material list is selected.
        QString key = QString::number(wide);
        platform::state::Async<QList<MaterialLine>> lines;
        if (project.hasValue()) {
            _project = project.value();
            _closed = _project.status == QLatin1String("closed");
            // The wide layout shows both lists, so it does not follow the switch. _kind then keeps
            // its last value, which still goes into the key but does no harm there.
            if (!wide)
                _kind = _ref->watch(buying::_listKind);
            // The lines are watched only once the project is there, because whether a line can be
            // ticked or opened depends on the project's status.
            lines = _ref->watch(materialsProvider(_id));
            key += u'|' + _project.status + u'|' + _kind + u'|' + _ticked.join(u',');
            // Each line adds its own part to the key, so an edit, a new state or a stock mark
            // changes it. A field newly shown in a row needs to be added here, or a change in that
            // field alone would leave the old row standing.
            if (lines.hasValue())
                for (const MaterialLine& l : lines.value())
                    key += u'#' + l.id + u':' + l.item + u':' + l.state + u':' + l.quantity + u':' + l.unit + u':'
                        + l.estimatedCost.value_or(QString()) + u':' + l.specification + u':'
                        + QString::number(l.inStock) + u':'
                        + (l.purchase ? QString::number(l.purchase->size()) + l.purchase->value("status").toString()
                                      : QString());
            else
                key += lines.hasError() ? QStringLiteral("#error") : QStringLiteral("#loading");
        } else {
            key += project.hasError() ? QStringLiteral("|no project") : QStringLiteral("|loading");
        }
        // Watched values can report again without differing in anything shown. Comparing keys
        // avoids throwing the widgets away in that case.
        if (key != _key) {
            _key = key;
            if (!project.hasValue()) {
                // The project failing to load shows its error without a retry.
                auto* l = new Loaded<api::models::Project>({.value = project});
                _content->set(l);
            } else {
                // The builder is given the loaded lines and picks the layout from the captured
                // wide flag. That copy cannot go stale, since the flag is the first part of the
                // key and a new width makes a new Lines.
                auto* l = new Lines(
                    {.builder = [this, wide](
                                    const QList<MaterialLine>& all) { return wide ? wideLists(all) : phoneList(all); },
                     .onRetry =
                         [this] {
                             if (_ref)
                                 _ref->invalidate(materialsProvider(_id));
                         }});
                l->setObjectName(QStringLiteral("lists.loaded"));
                l->setValue(lines);
                _content->set(l);
            }
        }
        // The phone's footer counts every ticked id.
        bool owner = false;
        // The owner flag affects only the wording of the phone's footer button, so it is watched
        // only while that button is wanted. If the watch throws, owner stays false and the button
        // says "Ask to buy".
        if (!wide && !_ticked.isEmpty()) {
            try {
                owner = _ref->watch(isOwnerProvider);
            } catch (const std::exception&) {}
        }
        // An empty key means no footer. Otherwise it is the owner digit followed by the count: an
        // owner with 3 ticked lines gives "13", anyone else "03".
        const QString footKey =
            wide || _ticked.isEmpty() ? QString() : QString::number(owner) + QString::number(_ticked.size());
        if (footKey != _footKey) {
            _footKey = footKey;
            if (footKey.isEmpty()) {
                _foot->set(nullptr);
            } else {
                const QString count = format::count(_ticked.size(), QStringLiteral("line"));
                // The press handler reads _ticked when pressed instead of keeping a copy. Swapping
                // one ticked line for another leaves the count and so the footer key unchanged,
                // and this button stays, yet it must send the new ids.
                auto* button =
                    new VeButton({.label = (owner ? QStringLiteral("Buy ") : QStringLiteral("Ask to buy ")) + count,
                                  .onPressed = [this] { buy(_ticked); },
                                  .kind = Btn::primary,
                                  .icon = Icon::shopping_cart});
                button->setObjectName(QStringLiteral("lists.buy"));
                _foot->set(new FootBar({.buttons = {button}}));
            }
        }
    }

    void buildScreen(bool wide, const QString& name)
    {
        // The holders are children of the old screen by now and would be destroyed along with it.
        // Taking them back to the page first keeps them for the next screen.
        for (QWidget* w : {static_cast<QWidget*>(_content), static_cast<QWidget*>(_foot)})
            w->setParent(this);
        // deleteLater leaves the old screen alive until control returns to the event loop. Hiding
        // it and taking it out of the layout keeps it from showing beside its successor meanwhile.
        if (_screen) {
            _screen->hide();
            layout()->removeWidget(_screen);
            _screen->deleteLater();
        }
        _wide = wide;
        _name = name;
        // Clearing the keys makes the rest of rebuild fill both holders again. The footer needs
        // "-" because an empty key already stands for no footer and could match the next one.
        _key.clear();
        _footKey = QStringLiteral("-");
        ScreenFields f;
        f.title = QStringLiteral("Lists");
        f.wideTitle = name.isEmpty() ? QStringLiteral("Lists") : QStringLiteral("Lists \u00B7 ") + name;
        // The same content holder is used either way. The wide window gets it wrapped in a
        // WidePage, while the phone gets it as a direct child of the screen.
        if (wide)
            f.wideBody = new WidePage({.children = {_content}});
        else
            f.children = {_content};
        f.footer = _foot;
        // Qt hides a widget when its parent changes, so the content has to be shown again after
        // the move.
        _content->show();
        _screen = new Screen(f);
        layout()->addWidget(_screen);
    }

    void setTicked(const QStringList& ticked)
    {
        // Only the shared state is written. The page sees the change through its watch, and
        // rebuild then refreshes _ticked and the widgets together.
        if (_ref)
            _ref->read(buying::_pickedLines(_id).notifier)->setState(ticked);
    }

    void tick(const MaterialLine& line)
    {
        // Toggles one id on a copy and publishes the whole list. With "a,b" ticked, tapping a
        // gives "b" and tapping c gives "a,b,c", so the ids stay in the order they were ticked.
        QStringList copy = _ticked;
        if (copy.contains(line.id))
            copy.removeAll(line.id);
        else
            copy.append(line.id);
        setTicked(copy);
    }

    void buy(const QStringList& ids)
    {
        // The ids are joined before the ticks are cleared. The footer passes _ticked itself by
        // reference, and clearing can lead to a rebuild that empties it, which would leave nothing
        // to send.
        const QString joined = ids.join(u',');
        setTicked({});
        // For project p1 and lines a and b the path is "/buy?project=p1&lines=a,b". The project id
        // is percent-encoded so that a character such as & in it cannot end the parameter early.
        push(this,
             QStringLiteral("/buy?project=") + QString::fromLatin1(QUrl::toPercentEncoding(_id))
                 + QStringLiteral("&lines=") + joined);
    }

    std::function<void()> changedFn() const
    {
        // Needs a non-null _ref, which openLine and addLine check before calling. The returned
        // function holds copies of announce and the topics and not the page, so it can still run
        // after the page has closed during a write.
        const auto announce = buying::doingOf(*_ref).announce;
        // A changed line concerns both this project and the list of projects, so both topics are
        // announced.
        const QStringList topics{QStringLiteral("project:") + _id, QStringLiteral("projects")};
        return [announce, topics] {
            if (announce)
                announce(topics);
        };
    }

    QWidget* tickOf(const MaterialLine& l)
    {
        // Null means the line cannot be ticked: the project is closed, or the line is past
        // "not_requested". The phone row takes the null as its leading widget, while the table
        // puts a blank widget in its place.
        if (_closed || l.state != QLatin1String("not_requested"))
            return nullptr;
        return new Tick(_ticked.contains(l.id), l.item, [this, l] { tick(l); });
    }

    QWidget* phoneList(const QList<MaterialLine>& all)
    {
        const VeColors& c = VeContext::c(this);
        auto* col = new Col({.gap = 16});
        // Choosing a list writes the shared kind and nothing else. The watch in rebuild picks it
        // up, the key changes, and this function runs again with the new _kind.
        auto* kinds = new Switcher<QString>({.options = {{QStringLiteral("material"), QStringLiteral("Material")},
                                                         {QStringLiteral("component"), QStringLiteral("Components")}},
                                             .selected = _kind,
                                             .onChanged = [this](const QString& k) {
                                                 if (_ref)
                                                     _ref->read(buying::_listKind.notifier)->setState(k);
                                             }});
        kinds->setObjectName(QStringLiteral("lists.kind"));
        col->add(kinds);
        QList<MaterialLine> shown;
        for (const MaterialLine& l : all)
            if (l.kind == _kind)
                shown.append(l);
        if (shown.isEmpty()) {
            auto* empty = new EmptyNote({.text = _kind == QLatin1String("component")
                                             ? QStringLiteral("The component list is empty.")
                                             : QStringLiteral("The material list is empty."),
                                         .icon = Icon::list});
            empty->setObjectName(QStringLiteral("lists.empty"));
            col->add(empty);
        } else {
            VText* summary = kit::text(this, buying::listSummary(shown), {.size = 14, .color = c.muted});
            summary->setObjectName(QStringLiteral("lists.summary"));
            col->add(summary);
            auto* card = new ListCard;
            for (const MaterialLine& l : shown) {
                // The subtitle is gathered in parts and joined at the end, so a missing part
                // leaves no stray separator. The quantity is a fixed part, while a zero cost or a
                // line without a purchase request adds nothing.
                QStringList sub{buying::lineQuantity(l)};
                if (!format::isZero(l.estimatedCost))
                    sub << format::money(l.estimatedCost);
                if (const auto held = buying::heldBy(l))
                    sub << QStringLiteral("P-") + held->number;
                const buying::LineChip chip = buying::lineChip(l.state);
                // In a closed project the handler stays empty, so the row has no line sheet to
                // open.
                std::function<void()> open;
                if (!_closed)
                    open = [this, l] { openLine(l); };
                auto* row = new VeRow({.title = l.item,
                                       .subtitle = sub.join(QStringLiteral(" \u00B7 ")),
                                       .leading = tickOf(l),
                                       .trailing = new VeChip({.text = chip.label, .tone = chip.tone}),
                                       .onTap = open,
                                       .chevron = false});
                row->setObjectName(QStringLiteral("lists.line:") + l.id);
                card->add(row);
            }
            col->add(card);
        }
        if (!_closed) {
            // No kind is passed, so addLine falls back to the one selected in the switch.
            auto* add = new VeButton({.label = QStringLiteral("Add a line"),
                                      .onPressed = [this] { addLine(std::nullopt); },
                                      .kind = Btn::grey,
                                      .icon = Icon::add});
            add->setObjectName(QStringLiteral("lists.add"));
            col->add(add);
        }
        return col;
    }

    QWidget* wideLists(const QList<MaterialLine>& all)
    {
        auto* col = new Col({.gap = 22});
        if (!_closed) {
            QStringList picked;
            core::money::Amount estimate;
            // The ticked set can hold ids of lines that have since been removed or requested, and
            // those are skipped here. If a and b are ticked but b is already requested, only a is
            // counted, added to the estimate and sent.
            for (const MaterialLine& l : all)
                if (_ticked.contains(l.id) && l.state == QLatin1String("not_requested")) {
                    picked << l.id;
                    estimate += core::money::Amount::of(l.estimatedCost);
                }
            QWidget* note = nullptr;
            if (!picked.isEmpty()) {
                note = kit::text(this,
                                 format::count(picked.size(), QStringLiteral("line"))
                                     + QStringLiteral(" ticked \u00B7 estimated ") + format::money(estimate.text()),
                                 {.size = 14, .weight = 600}, 1);
                note->setObjectName(QStringLiteral("lists.ticked"));
            }
            // With nothing picked the handler stays empty and the label speaks of the ticked lines
            // in general. Otherwise it keeps its own copy of the filtered ids, which is renewed
            // with the content whenever the ticks change.
            std::function<void()> press;
            if (!picked.isEmpty())
                press = [this, picked] { buy(picked); };
            auto* button = new VeButton({.label = picked.isEmpty() ? QStringLiteral("Ask to buy the ticked lines")
                                                                   : QStringLiteral("Ask to buy ")
                                                 + format::count(picked.size(), QStringLiteral("selected line")),
                                         .onPressed = press,
                                         .kind = Btn::primary,
                                         .icon = Icon::shopping_cart});
            button->setObjectName(QStringLiteral("lists.buy"));
            auto* bar = new QWidget;
            bar->setObjectName(QStringLiteral("lists.bar"));
            QHBoxLayout* h = scaffold::bareRow(bar, 16);
            h->addStretch(1);
            if (note)
                h->addWidget(note, 0, Qt::AlignVCenter);
            h->addWidget(button, 0, Qt::AlignVCenter);
            col->add(bar);
        }
        // Both tables get the full list and filter it themselves, so each has its own count,
        // summary and empty note.
        col->add(table(all, QStringLiteral("material")));
        col->add(table(all, QStringLiteral("component")));
        return col;
    }

    QWidget* table(const QList<MaterialLine>& all, const QString& kind)
    {
        const VeColors& c = VeContext::c(this);
        QList<MaterialLine> shown;
        for (const MaterialLine& l : all)
            if (l.kind == kind)
                shown.append(l);
        const bool material = kind == QLatin1String("material");
        auto* head = new QWidget;
        QHBoxLayout* h = scaffold::bareRow(head, 12);
        h->addWidget(kit::text(this,
                               (material ? QStringLiteral("Material list") : QStringLiteral("Component list"))
                                   + QStringLiteral(" \u00B7 ") + QString::number(shown.size()),
                               {.size = 17, .weight = 600}, 1),
                     0, Qt::AlignVCenter);
        VText* summary = kit::text(this, buying::listSummary(shown), {.size = 14, .color = c.muted}, 1);
        summary->setObjectName(QStringLiteral("lists.summary"));
        h->addWidget(summary, 1, Qt::AlignVCenter);
        if (!_closed) {
            // The table hands over its own kind, because in the wide layout _kind may still hold
            // whatever was last chosen on the phone.
            auto* add = new VeButton({.label = QStringLiteral("Add a line"),
                                      .onPressed = [this, kind] { addLine(kind); },
                                      .kind = Btn::grey,
                                      .icon = Icon::add,
                                      .height = 36});
            add->setObjectName(QStringLiteral("lists.add"));
            h->addWidget(add, 0, Qt::AlignVCenter);
        }
        auto* col = new Col({.gap = 10, .children = {head}});
        col->setObjectName(QStringLiteral("lists.table:") + kind);
        // An empty list ends here with a note under the heading, so the add button in the heading
        // stays within reach.
        if (shown.isEmpty()) {
            auto* empty = new VeCard({.child = kit::text(this,
                                                         material ? QStringLiteral("The material list is empty.")
                                                                  : QStringLiteral("The component list is empty."),
                                                         {.color = c.muted})});
            empty->setObjectName(QStringLiteral("lists.empty"));
            col->add(empty);
            return col;
        }
        // The cells of each row further down follow this same order, so a column added or moved
        // here needs the same change there. Item is the one column without a width of its own.
        const QList<TCol> columns = {{.label = QString(), .width = 28},
                                     {.label = QStringLiteral("Item")},
                                     {.label = QStringLiteral("Make / part no."), .width = 230},
                                     {.label = QStringLiteral("Quantity"), .width = 100},
                                     {.label = QStringLiteral("Estimated cost"), .width = 120, .align = true},
                                     {.label = QStringLiteral("State"), .width = 140},
                                     {.label = QStringLiteral("Purchase request"), .width = 180}};
        QList<TRow> rows;
        for (const MaterialLine& l : shown) {
            // A row needs a cell for each column. The blank widget keeps the others from sliding
            // one place to the left when the line has no tick.
            QWidget* tickCell = tickOf(l);
            if (!tickCell)
                tickCell = new QWidget;
            auto* item = wide::cellText(this, l.item, {.weight = 500});
            QWidget* spec = l.specification.isEmpty()
                ? wide::cellText(this, QStringLiteral("\u2014"), {.color = c.muted, .size = 14})
                : wide::cellText(this, l.specification);
            auto* qty = wide::cellText(this, buying::lineQuantity(l));
            const bool noCost = core::money::Amount::of(l.estimatedCost).isZero();
            // The cast gives both branches of the choice one common pointer type. A zero cost is
            // drawn as a muted dash instead of an amount.
            QWidget* cost = noCost
                ? static_cast<QWidget*>(wide::cellText(this, QStringLiteral("\u2014"), {.color = c.muted}))
                : pieces::amountText(this, format::money(l.estimatedCost), {.weight = 500});
            auto* costCell = new QWidget;
            QHBoxLayout* ch = scaffold::bareRow(costCell);
            // The stretch takes up the spare width, so the amount sits at the right edge of its
            // cell.
            ch->addStretch(1);
            ch->addWidget(cost);
            const buying::LineChip chip = buying::lineChip(l.state);
            auto* state = buying::rowOf({new VeChip({.text = chip.label, .tone = chip.tone})}, 0);
            QWidget* held = nullptr;
            // The status is added only when heldByLabel has words for it. Number 12 with the label
            // "Ordered" would read "P-12 · ordered", and without a label just "P-12".
            if (const auto by = buying::heldBy(l)) {
                QString text = QStringLiteral("P-") + by->number;
                if (const auto label = buying::heldByLabel(by->status))
                    text += QStringLiteral(" \u00B7 ") + label->toLower();
                const QString path = buying::purchasePath(by->id);
                auto* link = new LinkText({.text = text, .onTap = [this, path] { wide::openPath(this, path); }});
                link->setObjectName(QStringLiteral("lists.purchase"));
                held = buying::rowOf({link}, 0);
            } else {
                held = wide::cellText(this, QStringLiteral("\u2014"), {.color = c.muted, .size = 14});
            }
            std::function<void()> open;
            if (!_closed)
                open = [this, l] { openLine(l); };
            rows.append(TRow{.cells = {tickCell, item, spec, qty, costCell, state, held}, .onTap = open, .height = 48});
        }
        auto* t = new VeTable({.columns = columns, .rows = rows, .flexWidth = 200});
        t->setObjectName(QStringLiteral("lists.rows:") + kind);
        col->add(t);
        return col;
    }

    // The line sheet.
    QCoro::Task<> openLine(MaterialLine l)
    {
        // The page can be destroyed while the sheet is open, and this pointer then turns null. The
        // line itself is a parameter taken by value, so it does not depend on the row that was
        // tapped.
        const QPointer<ListsPage> self(this);
        QList<sheets::Choice<QString>> choices;
        const auto held = buying::heldBy(l);
        // A line held by a purchase request offers just the way to that request. The stock, change
        // and remove choices appear only for a line that no request holds.
        if (held) {
            choices.append(
                {.value = QStringLiteral("purchase"),
                 .label = QStringLiteral("Open purchase request P-") + held->number,
                 .leading = new IconTile({.icon = Icon::shopping_cart, .tone = QStringLiteral("grey"), .size = 36})});
        } else {
            if (!l.inStock)
                choices.append(
                    {.value = QStringLiteral("stock"),
                     .label = QStringLiteral("We have it in stock"),
                     .leading = new IconTile({.icon = Icon::inventory_2, .tone = QStringLiteral("grey"), .size = 36})});
            else
                choices.append(
                    {.value = QStringLiteral("unstock"),
                     .label = QStringLiteral("Not in stock, it must be bought"),
                     .leading = new IconTile({.icon = Icon::inventory_2, .tone = QStringLiteral("grey"), .size = 36})});
            choices.append({.value = QStringLiteral("edit"),
                            .label = QStringLiteral("Change the line"),
                            .leading = new IconTile({.icon = Icon::edit, .tone = QStringLiteral("grey"), .size = 36})});
            choices.append(
                {.value = QStringLiteral("remove"),
                 .label = QStringLiteral("Remove the line"),
                 .leading = new IconTile({.icon = Icon::delete_, .tone = QStringLiteral("red"), .size = 36})});
        }
        sheets::PickOneOptions<QString> none;
        std::optional<QString> chosen;
        // This lambda is itself a coroutine and refers to locals of openLine. It is kept in a
        // named variable and awaited here, so both the lambda and those locals live until the
        // sheet has closed.
        const kit::Action pick = [this, &choices, &l, &none, &chosen]() -> QCoro::Task<> {
            chosen = co_await sheets::pickOne<QString>(this, std::move(choices), l.item, none);
        };
        // The order matters: self is tested before _ref, because _ref is a member and must not be
        // touched once the page is gone. Closing the sheet without a choice leaves chosen empty
        // and ends here too.
        if (!co_await kit::attempt(this, pick) || !self || !chosen || !_ref)
            co_return;
        // What the write needs is copied out of the page first, so the request and its
        // announcement do not reach back into it while waiting.
        const std::shared_ptr<Api> api = Doing::api(*_ref);
        const std::function<void()> changed = changedFn();
        const QString id = l.id;
        if (*chosen == QLatin1String("purchase") && held) {
            push(this, buying::purchasePath(held->id));
        } else if (*chosen == QLatin1String("stock") || *chosen == QLatin1String("unstock")) {
            const bool inStock = *chosen == QLatin1String("stock");
            // This lambda is not a coroutine: it calls stockLine and returns the task, whose own
            // frame holds copies of the arguments. Nothing in the running task refers back to the
            // captures.
            kit::Action act = [api, changed, id, inStock] { return stockLine(api, changed, id, inStock); };
            co_await kit::attempt(this, act);
        } else if (*chosen == QLatin1String("remove")) {
            kit::Action act = [api, changed, id] { return removeLine(api, changed, id); };
            co_await kit::attempt(this, act);
        } else if (*chosen == QLatin1String("edit")) {
            const bool material = l.kind == QLatin1String("material");
            QList<pieces::Ask> fields = {
                {.key = QStringLiteral("item"), .label = QStringLiteral("What"), .initial = l.item},
                {.key = QStringLiteral("specification"),
                 .label = QStringLiteral("Make / part no."),
                 .initial = l.specification,
                 .hint = QStringLiteral("Optional")},
                {.key = QStringLiteral("quantity"),
                 .label = QStringLiteral("How many"),
                 .kind = pieces::AskKind::number,
                 .initial = format::quantity(l.quantity)},
            };
            // Only material lines have a unit to edit. It is added in between so that it comes
            // right after the quantity and before the cost.
            if (material)
                fields.append({.key = QStringLiteral("unit"), .label = QStringLiteral("Unit"), .initial = l.unit});
            // A zero cost opens as an empty field instead of a 0 that would have to be deleted
            // first.
            fields.append({.key = QStringLiteral("estimated_cost"),
                           .label = QStringLiteral("Estimated cost for the whole line"),
                           .kind = pieces::AskKind::money,
                           .initial = format::isZero(l.estimatedCost) ? QString() : format::quantity(l.estimatedCost)});
            // The answers go out unchanged as the body of the write, so the field keys above are
            // also the names sent for the line.
            pieces::Submit save = [api, changed, id](QJsonObject answers) {
                return patchLine(api, changed, id, answers);
            };
            QString title = QStringLiteral("Change the line");
            co_await pieces::askForm(this, QStringLiteral("Save"), std::move(fields), std::move(save),
                                     std::move(title));
        }
    }

    QCoro::Task<> addLine(std::optional<QString> given)
    {
        if (!_ref)
            co_return;
        // A table passes its own kind and the phone passes none, which means the one selected in
        // the switch. The value is fixed here, so switching lists while the form is open does not
        // change where the line goes.
        const QString kind = given.value_or(_kind);
        const bool material = kind == QLatin1String("material");
        QList<pieces::Ask> fields = {
            {.key = QStringLiteral("item"),
             .label = QStringLiteral("What"),
             .hint =
                 material ? QStringLiteral("For example: MS plate 10 mm") : QStringLiteral("For example: Relay 24 V")},
            {.key = QStringLiteral("specification"),
             .label = QStringLiteral("Make / part no."),
             .hint = QStringLiteral("Optional")},
            {.key = QStringLiteral("quantity"),
             .label = QStringLiteral("How many"),
             .kind = pieces::AskKind::number,
             .initial = QStringLiteral("1")},
        };
        if (material)
            fields.append({.key = QStringLiteral("unit"),
                           .label = QStringLiteral("Unit"),
                           .hint = QStringLiteral("pcs, m, kg...")});
        fields.append({.key = QStringLiteral("estimated_cost"),
                       .label = QStringLiteral("Estimated cost for the whole line"),
                       .kind = pieces::AskKind::money});
        fields.append({.key = QStringLiteral("in_stock"),
                       .label = QStringLiteral("We have it in stock"),
                       .kind = pieces::AskKind::toggle,
                       .initial = false,
                       .note = QStringLiteral("Nothing to buy for this line")});
        const std::shared_ptr<Api> api = Doing::api(*_ref);
        const std::function<void()> changed = changedFn();
        const QString project = _id;
        // Captures copies instead of the page, since the form calls it later. Project and kind
        // come from where the form was opened and are not asked for.
        pieces::Submit save = [api, changed, project, kind](QJsonObject answers) {
            // The form has no field for the kind, so it is added here, and a missing stock answer
            // is sent as false. A material line thus goes out with its answers plus kind
            // "material" and an explicit in_stock.
            answers.insert(QStringLiteral("kind"), kind);
            if (!answers.contains(QStringLiteral("in_stock")))
                answers.insert(QStringLiteral("in_stock"), false);
            return postLine(api, changed, project, answers);
        };
        QString title =
            material ? QStringLiteral("Add to the material list") : QStringLiteral("Add to the component list");
        co_await pieces::askForm(this, QStringLiteral("Add the line"), std::move(fields), std::move(save),
                                 std::move(title));
    }

    QString _id;
    std::unique_ptr<platform::state::ConsumerRef> _ref;
    // The pointer turns null by itself if the screen is deleted, and rebuild then makes a new one.
    QPointer<Screen> _screen;
    Holder* _content = nullptr;
    Holder* _foot = nullptr;
    bool _wide = false;
    QString _name;
    QString _key;
    // No real footer key equals "-", so the first pass sets the footer even when there is nothing
    // to show in it.
    QString _footKey = QStringLiteral("-");
    api::models::Project _project;
    // Taken from the project on each pass that has one. While a project has no value this keeps
    // its last setting, but no list is built in that state.
    bool _closed = false;
    QString _kind = QStringLiteral("material");
    QStringList _ticked;
};

} // namespace

ProjectListsScreen::ProjectListsScreen(QString id, QWidget* parent) : QWidget(parent), _id(std::move(id))
{
    setObjectName(QStringLiteral("ProjectListsScreen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // The page is created without a parent, and adding it to the layout makes this widget its
    // parent, so the two are destroyed together.
    column->addWidget(new ListsPage(_id));
}

} // namespace screens::buying
