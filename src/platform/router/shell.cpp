/*
 * Shows one branch's page stack at a time and keeps the visited ones alive while hidden. Branch
 * requests are forwarded to the router, which as a friend can create navigators and switch between
 * them here.
 */
#include "platform/router/shell.h"

#include <QStackedWidget>
#include <QVBoxLayout>

#include "platform/router/page.h"
#include "platform/router/router.h"

namespace platform::router {

NavigationShell::NavigationShell(Router* router, int branchCount, QWidget* parent)
    : QWidget(parent), _router(router), _stack(new QStackedWidget(this)), _navigators(branchCount, nullptr)
{
    setObjectName(QStringLiteral("navigationShell"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_stack);
}

void NavigationShell::goBranch(int index, bool initialLocation)
{
    if (_router)
        _router->goBranch(index, initialLocation);
}

Router* NavigationShell::router() const { return _router; }

Navigator* NavigationShell::navigator(int index) const
{
    return index >= 0 && index < _navigators.size() ? _navigators[index] : nullptr;
}

Navigator* NavigationShell::ensureNavigator(int index)
{
    if (index < 0 || index >= _navigators.size())
        return nullptr;
    if (!_navigators[index]) {
        _navigators[index] = new Navigator(_router, index, _stack);
        // Widgets are added in order of first visit: if branch 2 comes first, it takes stack
        // position 0. So setCurrent must select by widget, not by index.
        _stack->addWidget(_navigators[index]);
    }
    return _navigators[index];
}

void NavigationShell::setCurrent(int index)
{
    Navigator* nav = ensureNavigator(index);
    if (!nav)
        return;
    _stack->setCurrentWidget(nav);
    // Showing the current branch again emits nothing.
    if (_current != index) {
        _current = index;
        emit currentIndexChanged(index);
    }
}

} // namespace platform::router
