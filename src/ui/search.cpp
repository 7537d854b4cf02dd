/*
 * Gives the search box and the search icon the same press action, startSearch, which starts the
 * openSearch coroutine without waiting for it.
 */
#include "ui/search.h"

QCoro::Task<> openSearch(QWidget* context)
{
    (void)context;
    co_return;
}

namespace {
void startSearch(QWidget* from)
{
    // The widget is a parameter, not a capture: the coroutine's frame keeps parameters, while the
    // temporary lambda is gone after this statement.
    [](QWidget* context) -> QCoro::Task<> { co_await openSearch(context); }(from);
}
} // namespace

SearchBox::SearchBox(QWidget* parent) : Pressable(parent)
{
    setObjectName(QStringLiteral("searchBox"));
    setAccessibleName(QStringLiteral("Search"));
    onPressed = [this] { startSearch(this); };
}

QSize SearchBox::sizeHint() const { return {320, 40}; }

SearchIcon::SearchIcon(QWidget* parent) : Pressable(parent)
{
    setObjectName(QStringLiteral("searchIcon"));
    setAccessibleName(QStringLiteral("Search"));
    onPressed = [this] { startSearch(this); };
}

QSize SearchIcon::sizeHint() const { return {40, 40}; }
