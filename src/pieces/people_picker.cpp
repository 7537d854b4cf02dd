/*
 * Lets the user choose one or several members in a sheet with a search field. pickPeople() shows a
 * PickerContent and waits for the sheet's result. In a single choice the tapped row closes the
 * sheet with a list of one id; with `many` the rows toggle ids in _chosen, and "Done" closes with
 * that list. Typing, ticking and new members all end in rebuild(), which makes the rows again from
 * offered(). A dismissed sheet gives no value, which is not the same as an empty list, the answer
 * for nobody.
 */
#include "pieces/people_picker.h"

#include "kit/foundation/keys.h"

#include "core/format.h"
#include "kit/theme.h"
#include "data/reads/people.h"
#include "scaffold/avatar.h"
#include "kit/foundation/layouts.h"
#include "kit/foundation/unsent.h"
#include "kit/keep.h"
#include "kit/base.h"
#include "kit/buttons.h"
#include "kit/cards.h"
#include "kit/marks.h"
#include "kit/chips.h"
#include "kit/inputs.h"
#include "kit/sheets.h"
#include "kit/foundation/text.h"
#include "platform/state/async.h"
#include "kit/foundation/icons.h"
#include "scaffold/rebuilding.h"
#include "pieces/task_rows.h"
#include "platform/state/state.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <memory>

namespace pieces {

using scaffold::Avatar;

using namespace kit;
using namespace kit::foundation;

namespace people_picker {

// Puts the user first, then the others in the members' order, and filters by the search last.
// Members Ann, Cy and Bo, with Cy as myId and Bo hidden, give Cy, Ann.
QList<api::models::Membership> offered(const QString& myId, const QList<api::models::Membership>& members,
                                       const QSet<QString>& hide, const QString& search)
{
    QList<api::models::Membership> rows;
    for (const auto& m : members)
        if (m.user.id == myId && !hide.contains(myId)) {
            rows.append(m);
            // One row for the user is enough even if the list held them twice, since the next loop
            // skips that id.
            break;
        }
    for (const auto& m : members)
        if (m.user.id != myId && !hide.contains(m.user.id))
            rows.append(m);
    // A search of blanks alone counts as none. The user is matched by full name and email like
    // everyone else, not by the word "Me" that the row shows.
    const QString q = search.trimmed().toLower();
    if (q.isEmpty())
        return rows;
    QList<api::models::Membership> kept;
    for (const auto& m : rows)
        if (m.user.fullName.toLower().contains(q) || m.user.email.toLower().contains(q))
            kept.append(m);
    return kept;
}

// Names the first two people and counts the rest: four ids starting with myId and Ann Lee's give
// "Me, Ann + 2", and those two alone give "Me, Ann".
QString peopleText(const QStringList& ids, const QList<api::models::Membership>& members, const QString& myId,
                   const QString& emptyText)
{
    if (ids.isEmpty())
        return emptyText;
    auto nameOf = [&](const QString& id) -> QString {
        if (id == myId)
            return QStringLiteral("Me");
        for (const auto& m : members)
            if (m.user.id == id)
                return m.user.fullName.split(u' ').value(0);
        return {};
    };
    QStringList names;
    for (int i = 0; i < std::min<qsizetype>(2, ids.size()); ++i)
        names.append(nameOf(ids[i]));
    QString text = names.join(QStringLiteral(", "));
    if (ids.size() >= 3)
        text += QStringLiteral(" + ") + QString::number(ids.size() - 2);
    return text;
}

namespace {

// Handed to IconView as a function instead of a fixed colour, so the check mark takes its colour
// from the VeColors it is called with.
QColor buttonColour(const VeColors& c) { return c.button; }

// The body of the sheet. Its _chosen is a working copy: the caller sees nothing of it until a
// close hands over a list, so dismissing the sheet drops the ticks.
class PickerContent : public QWidget {
public:
    PickerContent(sheets::Sheet* sheet, QString myId, QList<api::models::Membership> members, QStringList chosen,
                  const QString& title, PickOptions o)
        : _sheet(sheet), _myId(std::move(myId)), _members(std::move(members)), _chosen(std::move(chosen)),
          _o(std::move(o))
    {
        setObjectName(QStringLiteral("peoplePicker"));
        const VeColors& c = VeContext::c(this);
        // Without a host window 800 stands in, which makes the content 560 - 22 = 538 high. A
        // window of 300 would give 188 and is raised to 200.
        const int windowHeight = sheet && sheet->hostWindow() ? sheet->hostWindow()->height() : 800;
        // Exactly 70% of the window, the frame's handle or top gap included.
        setFixedHeight(std::max(200, int(windowHeight * 0.7) - 22));

        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(0);

        auto* head = new QWidget;
        auto* hl = new QVBoxLayout(head);
        hl->setContentsMargins(16, 0, 16, 12);
        hl->setSpacing(4);
        auto* t = new VText({.text = title, .style = ts(this, {.size = 20, .height = 26, .weight = 600})});
        t->setObjectName(QStringLiteral("peoplePicker.title"));
        hl->addWidget(t);
        if (_o.about) {
            auto* about =
                new VText({.text = *_o.about, .style = ts(this, {.size = 14, .height = 20, .color = c.muted})});
            about->setObjectName(QStringLiteral("peoplePicker.about"));
            hl->addWidget(about);
        }
        hl->addSpacing(8);
        auto* frame = new FieldFrame;
        frame->setPadding({12, 8, 12, 8});
        // The glass in front, with its gap; the search itself is the frame's editor, so that
        // the outline shows where the focus is.
        auto* glass = new QWidget;
        auto* gl = new QHBoxLayout(glass);
        gl->setContentsMargins(0, 0, 8, 0);
        gl->addWidget(new IconView(Icon::search, 20), 0, Qt::AlignVCenter);
        _search = new QLineEdit;
        _search->setObjectName(QStringLiteral("peoplePicker.search"));
        _search->setPlaceholderText(QStringLiteral("Search name or email"));
        _search->setFrame(false);
        // Its own look: the frame around it draws the outline.
        _search->setStyleSheet(QStringLiteral("QLineEdit { border: none; background: transparent; }"));
        _search->setAccessibleName(QStringLiteral("Search name or email"));
        frame->setContent(_search, glass);
        hl->addWidget(frame);
        col->addWidget(head);

        _scroll = new QScrollArea;
        _scroll->setObjectName(QStringLiteral("peoplePicker.scroll"));
        _scroll->setFrameShape(QFrame::NoFrame);
        _scroll->setWidgetResizable(true);
        _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        _scroll->viewport()->setAutoFillBackground(false);
        _list = new QWidget;
        _rows = new ColLayout(0, _list);
        _rows->setContentsMargins(0, 0, 0, 8);
        _scroll->setWidget(_list);
        _list->setAutoFillBackground(false);
        col->addWidget(_scroll, 1);

        // Only with `many` do _count and _done exist. In a single choice they stay null, so
        // rebuild() must touch them under this same condition.
        if (_o.many) {
            auto* foot = new QWidget;
            foot->setObjectName(QStringLiteral("peoplePicker.foot"));
            auto* fl = new QHBoxLayout(foot);
            fl->setContentsMargins(16, 10, 16, 16);
            _count =
                new VText({.text = {}, .style = ts(this, {.size = 14, .height = 20, .color = c.muted}), .maxLines = 1});
            _count->setObjectName(QStringLiteral("peoplePicker.count"));
            fl->addWidget(_count, 1, Qt::AlignVCenter);
            // The sheet is watched, not owned: if it has gone, the handler does nothing.
            QPointer<sheets::Sheet> s(sheet);
            _done = new VeButton({.label = QStringLiteral("Done"),
                                  .onPressed =
                                      [this, s] {
                                          // _chosen is read at the press, so the ticks made since
                                          // the button was built are in the list.
                                          if (s)
                                              s->close(_chosen);
                                      },
                                  .kind = Btn::primary});
            _done->setObjectName(QStringLiteral("peoplePicker.done"));
            _done->setFixedWidth(140);
            fl->addWidget(_done);
            col->addWidget(foot);
        }
        // Connected only now, because rebuild() needs _rows and, with `many`, _count and _done.
        connect(_search, &QLineEdit::textChanged, this, [this] { rebuild(); });
        // Down from the search into the rows, Up and Down through them, Enter picks the row the
        // arrows are on. In the search Enter picks a single match of a single choice; among
        // ticks it changes nothing, since no row was aimed at.
        kit::foundation::arrowsThrough(
            this, [this]() -> QWidget* { return _list; }, _search,
            _o.many ? kit::foundation::EnterInField::nothing : kit::foundation::EnterInField::onlyRow);
        // A picker opened before the organisation's people came (the form asked for them as it
        // opened) fills in when they arrive.
        _ref = scaffold::link(this, [this] { follow(); });
        // Both branches end in rebuild(), so the first rows are made here either way. Without a
        // ref the picker keeps to the members it was given.
        if (_ref)
            follow();
        else
            rebuild();
        _search->setFocus();
    }

private:
    // The members handed in by the caller serve until the provider has a value, which then
    // replaces them.
    void follow()
    {
        const platform::state::Async<QList<api::models::Membership>> now = _ref->watch(data::reads::membersProvider);
        // True only when there is nobody to show. A reload that still has its earlier value, or
        // members from the caller, keep their rows on screen in place of a spinner.
        _loading = now.isLoading() && !now.hasValue() && _members.isEmpty();
        if (now.hasValue())
            _members = now.value();
        rebuild();
    }

    // Empties the list and fills it again in a fixed order: the `none` row, the people, then a
    // spinner or a message if no person is left. The rows hold no state that matters, so a change
    // takes effect by setting the fields and calling this.
    void rebuild()
    {
        // The rows are made again; the one tapped keeps its place and the focus.
        keep::Place place(this);
        while (QLayoutItem* item = _rows->takeAt(0)) {
            if (QWidget* old = item->widget()) {
                // Out of the tree at once, so nothing finds or shows it before it goes.
                old->hide();
                old->setParent(nullptr);
                // Not deleted at once, because the tap on this very row may have led here through
                // toggle(), and its handler is then still running.
                old->deleteLater();
            }
            // takeAt() gives up the layout item, and a widget's item does not own the widget, so
            // each is deleted separately.
            delete item;
        }
        const VeColors& c = VeContext::c(this);
        const QString search = _search->text().trimmed();
        QPointer<sheets::Sheet> s(_sheet);
        // Left out during a search, since this row stands for nobody and has no name or email to
        // match.
        if (_o.none && search.isEmpty()) {
            // With `many` the check mark is left out, and the heavier title alone shows that
            // nobody is chosen.
            QWidget* trailing = !_o.many && _chosen.isEmpty() ? new IconView(Icon::check, 22, buttonColour) : nullptr;
            auto* row =
                new VeRow({.title = *_o.none,
                           .leading = new IconTile({.icon = Icon::person, .tone = QStringLiteral("grey"), .size = 36}),
                           .trailing = trailing,
                           .onTap =
                               [s] {
                                   // The empty list is a real answer, which pickPeople() passes
                                   // on. With `many` too this closes at once, leaving behind the
                                   // ticks made so far.
                                   if (s)
                                       s->close(QStringList());
                               },
                           .chevron = false,
                           .titleWeight = _chosen.isEmpty() ? 600 : 400});
            row->setObjectName(QStringLiteral("peoplePicker.none"));
            _rows->addWidget(row);
        }
        const auto rows = offered(_myId, _members, _o.hide, search);
        for (const auto& m : rows) {
            // Copied, because the row's handler runs long after `rows` has gone.
            const QString id = m.user.id;
            const bool chosen = _chosen.contains(id);
            const QString name = id == _myId ? QStringLiteral("Me") : m.user.fullName;
            VeRow* row = nullptr;
            // A tick changes _chosen and leaves the sheet open; a row of a single choice closes it
            // with its own id.
            if (_o.many) {
                auto* box = new TickBox(chosen);
                row = new VeRow({.title = name,
                                 .leading = Avatar::of(m.user, 36),
                                 .trailing = box,
                                 .onTap = [this, id] { toggle(id); },
                                 .chevron = false,
                                 .titleWeight = chosen ? 600 : 400});
                // The whole row takes the tap, so it is the row, not the box inside it, that
                // assistive tools are told is a checkbox.
                row->setAccessibleRole(QAccessible::CheckBox);
                row->setChosen(chosen);
            } else {
                row = new VeRow({.title = name,
                                 .leading = Avatar::of(m.user, 36),
                                 .trailing = chosen ? new IconView(Icon::check, 22, buttonColour) : nullptr,
                                 .onTap =
                                     [s, id] {
                                         if (s)
                                             s->close(QStringList{id});
                                     },
                                 .chevron = false,
                                 .titleWeight = chosen ? 600 : 400});
            }
            row->setObjectName(QStringLiteral("peoplePicker.row"));
            row->setProperty("userId", id);
            // The key comes from the id and not from the position, so the same person's row can be
            // recognised after a rebuild that shifts the rows.
            keep::setKey(row, QStringLiteral("peoplePicker.row:") + id);
            _rows->addWidget(row);
        }
        // While the first members are on their way an empty list proves nothing, so the spinner
        // goes before the message that nobody was found.
        if (rows.isEmpty() && _loading) {
            auto* holder = new QWidget;
            holder->setObjectName(QStringLiteral("peoplePicker.loading"));
            auto* hl = new QVBoxLayout(holder);
            hl->setContentsMargins(16, 16, 16, 16);
            hl->addWidget(new Spinner({.size = 24, .stroke = 2.5}), 0, Qt::AlignHCenter);
            _rows->addWidget(holder);
        } else if (rows.isEmpty()) {
            auto* holder = new QWidget;
            auto* hl = new QVBoxLayout(holder);
            hl->setContentsMargins(16, 12, 16, 12);
            auto* muted =
                new Muted({.text = QStringLiteral("Nobody is called \u201C") + search + QStringLiteral("\u201D.")});
            muted->setObjectName(QStringLiteral("peoplePicker.nobody"));
            hl->addWidget(muted);
            _rows->addWidget(holder);
        }
        // Three ticks give "3 chosen" and "Done (3)". With none the button reads "Done" and still
        // closes the sheet, with an empty list.
        if (_o.many) {
            const auto n = _chosen.size();
            _count->setText(n ? QString::number(n) + QStringLiteral(" chosen") : QStringLiteral("Nobody chosen yet"));
            _done->setLabel(n ? QStringLiteral("Done (%1)").arg(n) : QStringLiteral("Done"));
        }
        Q_UNUSED(c);
    }

    // A new id goes to the end, so the answer keeps the order of ticking; unticking someone and
    // ticking them again moves them last. That order matters to peopleText(), which names the
    // first two.
    void toggle(const QString& id)
    {
        if (_chosen.contains(id))
            _chosen.removeAll(id);
        else
            _chosen.append(id);
        rebuild();
    }

    QPointer<sheets::Sheet> _sheet;
    QString _myId;
    QList<api::models::Membership> _members;
    QStringList _chosen;
    PickOptions _o;
    bool _loading = false; // no people yet, and they are on their way
    std::unique_ptr<platform::state::ConsumerRef> _ref;
    QLineEdit* _search = nullptr;
    QScrollArea* _scroll = nullptr;
    QWidget* _list = nullptr;
    ColLayout* _rows = nullptr;
    VText* _count = nullptr;
    VeButton* _done = nullptr;
};

} // namespace

// The parameters are taken by value so that they live in the coroutine for as long as the sheet is
// open.
QCoro::Task<std::optional<QStringList>> pickPeople(QWidget* context, QString myId,
                                                   QList<api::models::Membership> members, QStringList chosen,
                                                   QString title, PickOptions options)
{
    // The choice counts in the form it was made for, if that is still there.
    const QPointer<QWidget> chooser(context);
    // The lambda may capture by reference because what it uses belongs to this coroutine, which
    // stays suspended here until the sheet gives its result.
    const auto result = co_await sheets::showSheet(context, [&](sheets::Sheet* sheet) -> QWidget* {
        return new PickerContent(sheet, myId, members, chosen, title, options);
    });
    // Anything that is not a list of ids counts as a dismissal. An empty list passes this test and
    // is returned as the choice of nobody.
    if (!result || !result->canConvert<QStringList>())
        co_return std::nullopt;
    // Called only after a real choice, since a dismissal has already returned above and must not
    // count as one.
    unsent::Draft::choseAt(chooser);
    co_return result->toStringList();
}

} // namespace people_picker

} // namespace pieces
  // namespace people_picker
