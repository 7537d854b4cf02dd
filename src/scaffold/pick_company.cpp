/*
 * Lets the person pick one of the given companies and hands the chosen id to the session; without
 * a pick, a live widget or a container nothing is changed.
 */
#include "scaffold/pick_company.h"

#include <QPointer>
#include <QWidget>

#include "core/session.h"
#include "scaffold/avatar.h"
#include "scaffold/rebuilding.h"
#include "kit/toast.h"
#include "kit/sheets.h"

namespace scaffold {

using core::sessionProvider;
using namespace kit;
using namespace kit::foundation;
using kit::sheets::Choice;
using kit::sheets::PickOneOptions;
using kit::sheets::pickOne;

QCoro::Task<> pickCompany(QWidget* context, QList<api::models::Organisation> orgs, std::optional<QString> chosen,
                          QString ownerLine)
{
    const QPointer<QWidget> at(context);
    QList<Choice<QString>> choices;
    for (const api::models::Organisation& o : orgs)
        choices.append({.value = o.id,
                        .label = o.name,
                        .sub = o.myRole == QStringLiteral("owner") ? std::optional<QString>(ownerLine) : std::nullopt});
    // Named, not temporaries: g++ 12 may destroy a temporary inside a co_await expression twice.
    QString title = QStringLiteral("Which company?");
    PickOneOptions<QString> options{.selected = std::move(chosen)};
    // The references point into this coroutine's frame, which lives until the co_await below ends.
    // The call moves the three objects out, so the action has its data for one run only.
    const kit::Action choose = [at, &choices, &title, &options]() -> QCoro::Task<> {
        const std::optional<QString> id =
            co_await pickOne<QString>(at, std::move(choices), std::move(title), std::move(options));
        // `at` is tested after the wait, because the widget may have gone while the choice was
        // open.
        if (!at || !id)
            co_return;
        if (const std::shared_ptr<platform::state::ConsumerRef> ref = scaffold::detached())
            ref->read(sessionProvider.notifier)->chooseOrg(*id);
    };
    co_await kit::attempt(at, choose);
}

} // namespace scaffold
