#pragma once
// Choices shown by position (pills, segments, switchers): each a value with the label it shows.
// A group keeps its items and its handler; these say what a tap at a position means, once for
// every group.
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

namespace kit {

template<class T>
using OptionItems = QList<std::pair<T, QString>>;

template<class T>
QStringList optionLabels(const OptionItems<T>& items)
{
    QStringList out;
    out.reserve(items.size());
    for (const auto& item : items)
        out.append(item.second);
    return out;
}

// -1 when no item holds the value.
template<class T>
int optionIndex(const OptionItems<T>& items, const T& value)
{
    for (int i = 0; i < items.size(); ++i)
        if (items[i].first == value)
            return i;
    return -1;
}

// A tap at a position outside the items, or with no handler, does nothing.
template<class T>
void tapOption(const OptionItems<T>& items, const std::function<void(const T&)>& onTap, int i)
{
    if (onTap && i >= 0 && i < items.size())
        onTap(items[i].first);
}

} // namespace kit
