#include "screens/plan/history.h"

#include <QHash>
#include <QVBoxLayout>

#include "core/format.h"
#include "data/reads/project.h"
#include "platform/state/state.h"
#include "scaffold/avatar.h"
#include "pieces/history.h"
#include "kit/loaded.h"
#include "scaffold/rebuilding.h"
#include "scaffold/screen.h"

namespace screens::plan {

using namespace core;
using data::reads::planEventsProvider;
using namespace kit;
using pieces::HistoryItem;
using pieces::HistoryList;
using scaffold::Screen;

QString planEventLine(const api::models::PlanEvent& e)
{
    static const QHash<QString, QString> verbs{
        {QStringLiteral("started"), QStringLiteral("started the project")},
        {QStringLiteral("people"), QStringLiteral("changed who does what")},
        {QStringLiteral("handed_in"), QStringLiteral("handed in")},
        {QStringLiteral("approved"), QStringLiteral("approved")},
        {QStringLiteral("sent_back"), QStringLiteral("sent back")},
        {QStringLiteral("finished"), QStringLiteral("finished")},
        {QStringLiteral("left_out"), QStringLiteral("left out")},
        {QStringLiteral("brought_back"), QStringLiteral("brought back")},
        {QStringLiteral("added"), QStringLiteral("added")},
        {QStringLiteral("removed"), QStringLiteral("removed")},
        {QStringLiteral("moved"), QStringLiteral("moved")},
        {QStringLiteral("renamed"), QStringLiteral("renamed")},
        {QStringLiteral("closed"), QStringLiteral("closed the project")},
        {QStringLiteral("reopened"), QStringLiteral("opened the project again")},
    };
    if (e.type == QLatin1String("opened"))
        return e.stepName + QStringLiteral(" opened");
    const QString who = e.actor ? format::firstName(e.actor->fullName) : QStringLiteral("The system");
    QString line = who + u' ' + verbs.value(e.type, e.type);
    if (!e.stepName.isEmpty())
        line += u' ' + e.stepName;
    return line;
}

PlanHistoryScreen::PlanHistoryScreen(QString id, QWidget* parent) : QWidget(parent), _id(std::move(id))
{
    setObjectName(QStringLiteral("PlanHistoryScreen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* loaded = new Loaded<QList<api::models::PlanEvent>>({
        .builder = [](const QList<api::models::PlanEvent>& events) -> QWidget* {
            QList<HistoryItem> items;
            for (const auto& e : events)
                items.append({.who = e.actor, .text = plan::planEventLine(e), .at = e.createdAt, .quote = e.note});
            return new HistoryList({.items = items});
        },
        .onRetry = [this] { _ref->invalidate(planEventsProvider(_id)); },
    });
    loaded->setObjectName(QStringLiteral("planHistory.loaded"));
    _loaded = loaded;
    column->addWidget(new Screen({.title = QStringLiteral("History"), .children = {loaded}}));
    _ref = scaffold::link(this, [this] { rebuild(); });
    if (_ref) {
        rebuild();
    }
}

PlanHistoryScreen::~PlanHistoryScreen() = default;

void PlanHistoryScreen::rebuild() { _loaded->setValue(_ref->watch(planEventsProvider(_id))); }

} // namespace screens::plan
