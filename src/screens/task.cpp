#include "screens/task.h"

#include "screens/placeholder.h"

TaskListScreen::TaskListScreen(Args args, QWidget* parent)
    : QWidget(parent)
    , _title(std::move(args.title))
    , _path(std::move(args.path))
    , _show(std::move(args.show))
{
    placeholder::build(this, QStringLiteral("TaskListScreen"), QStringLiteral("Tasks"),
                       {{QStringLiteral("title"), placeholder::text(_title)},
                        {QStringLiteral("path"), placeholder::text(_path)},
                        {QStringLiteral("show"), placeholder::text(_show)}});
}
