#include "scaffold/shell.h"

#include <QVBoxLayout>

#include "platform/router/router.h"
#include "kit/foundation/lookup.h"
#include "scaffold/shell_bar.h"

namespace scaffold {

using namespace kit;
using namespace kit::foundation;

InShell::InShell(QWidget* child, QWidget* parent) : QWidget(parent), _child(child)
{
    setObjectName(QStringLiteral("inShell"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (child)
        layout->addWidget(child);
}

bool InShell::of(const QWidget* context) { return findAncestor<InShell>(context) != nullptr; }

Shell::Shell(platform::router::NavigationShell* navigationShell, QWidget* parent)
    : QWidget(parent), _navigationShell(navigationShell)
{
    setObjectName(QStringLiteral("shell"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The branches' stacks stay in this one place for the shell's life; the phone's bars come
    // and go around it.
    column->addWidget(new InShell(navigationShell), 1);
    // The phone's strip above and tab bar below; push registration and the "tasks" topic.
    shell_bar::install(this, column, navigationShell);
}

} // namespace scaffold
