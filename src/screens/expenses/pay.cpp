/*
 * Sends a payment of waiting expenses and builds the pane from which it is started. The pane is
 * drawn wholly from its PaneFields: chosenOf reduces the waiting list and the ticks to one
 * selection, and the line, the sums, the button and the note are all taken from it, so they agree.
 * It changes nothing itself; a chosen way and the payment go back through onWay and onPay.
 * markPaid makes the request and afterwards announces the change, provided the widget that asked
 * is still there.
 */
#include "screens/expenses/pay.h"

#include <QJsonObject>
#include <QPainter>

#include "core/api.h"
#include "core/format.h"
#include "core/session.h"
#include "kit/theme.h"
#include "data/doing.h"
#include "data/writes/expenses.h"
#include "screens/expenses/parts.h"
#include "screens/expenses/rules.h"
#include "kit/base.h"
#include "kit/buttons.h"
#include "kit/toast.h"
#include "kit/cards.h"
#include "kit/marks.h"
#include "kit/chips.h"
#include "kit/wide_layout.h"
#include "kit/foundation/text.h"

namespace screens::expenses {

using core::Api;
namespace format = core::format;
using core::orgIdProvider;
using namespace kit;
namespace Doing = data::Doing;
namespace writes = data::writes;
using namespace kit::foundation;

// ids and paidHow are taken by value because the coroutine can outlive the caller's variables. ref
// stays a reference, so it may be used after the wait only while owner lives.
QCoro::Task<> markPaid(QWidget* owner, const platform::state::ConsumerRef& ref, QStringList ids, QString paidHow)
{
    const QPointer<QWidget> at(owner);
    // The api and the organisation are read before the first suspension, while ref is sure to be
    // valid; the shared pointer keeps the api alive during the request.
    const std::shared_ptr<Api> api = Doing::api(ref);
    const QString org = ref.read(orgIdProvider);
    // If this throws, the announcement below is skipped and the caller gets the error.
    co_await writes::expenses::markPaid(api, org, std::move(ids), std::move(paidHow));
    if (at)
        Doing::changed(ref, {QStringLiteral("expenses")});
}

namespace {} // namespace

QWidget* payPane(PaneFields f)
{
    // Unset ticks count as every waiting expense, so a fresh pane offers to pay them all.
    const Chosen chosen = chosenOf(f.waiting, f.ticked);
    auto* head = new VText({.text = QStringLiteral("Pay back"), .style = ts({.size = 20, .weight = 600})});
    auto* line = new Muted({.text = paneLine(f.waiting, chosen)});
    line->setObjectName(QStringLiteral("expenses.paneLine"));
    QList<QWidget*> parts{new Col({.gap = 6, .children = {head, line}})};
    // With nothing ticked the sums card is left out, not shown with a zero total. With three
    // expenses ticked, two of them from one person, it has two person rows, a divider and the
    // total.
    if (chosen.n() > 0) {
        auto* sums = new Col({.gap = 10});
        for (const PersonSum& p : chosen.people) {
            auto* kv = new Kv({.label = paneKey(p), .value = format::money(p.total.text())});
            kv->setObjectName(QStringLiteral("expenses.paneKv"));
            sums->add(kv);
        }
        sums->add(new Divider);
        auto* together =
            new Kv({.label = QStringLiteral("Together"), .value = format::money(chosen.total.text()), .strong = true});
        together->setObjectName(QStringLiteral("expenses.paneTogether"));
        sums->add(together);
        parts << new VeCard({.child = sums});
    }
    // An empty list leaves only the heading and its line: no ways, no button.
    if (!f.waiting.isEmpty()) {
        QWidget* pills = waysPills(f.paidHow, f.onWay);
        pills->setObjectName(QStringLiteral("expenses.ways"));
        parts << pills;
        // When nothing is ticked the button stays in place but gets an empty action, so there is
        // no payment to start.
        auto* button = new ActionButton({.label = payLabel(chosen),
                                         .onPressed = chosen.n() > 0 ? kit::Action(f.onPay) : kit::Action{},
                                         .done = QStringLiteral("Marked as paid"),
                                         .icon = Icon::check,
                                         .height = 48});
        button->setObjectName(QStringLiteral("expenses.pay"));
        QList<QWidget*> under{button};
        if (chosen.n() > 0) {
            auto* told = new VText({.text = chosen.names() + QStringLiteral(" will be told."),
                                    .style = ts({.size = 14, .color = VeContext::c().muted}),
                                    .alignment = Qt::AlignHCenter | Qt::AlignTop});
            told->setObjectName(QStringLiteral("expenses.told"));
            under << told;
        }
        parts << new Col({.gap = 8, .children = under});
    }
    auto* pane = new PaneList({.children = parts, .gap = 20, .padding = {24, 24, 24, 24}});
    pane->setObjectName(QStringLiteral("expenses.pane"));
    return pane;
}

} // namespace screens::expenses
