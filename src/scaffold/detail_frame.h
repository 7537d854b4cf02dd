#pragma once
// The frame of a loaded detail screen (a task, a purchase request): a "More" button for the
// bar and a footer slot, both hidden until the item is there, and the loaded body, under a
// Screen.
#include <QList>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>

#include "kit/foundation/icons.h"
#include "kit/holder.h"
#include "kit/kit.h"
#include "kit/loaded.h"
#include "scaffold/screen.h"

namespace scaffold {

template<class T>
struct DetailFrame {
    BarButton* more = nullptr;
    kit::Holder* footer = nullptr;
    kit::Loaded<T>* loaded = nullptr;
};

// `fill` fills the body, a column `gap` apart, and fills it again in place on a new value. The
// parts' object names are "<name>.more", "<name>.footer", "<name>.loaded".
template<class T>
DetailFrame<T> detailFrame(QWidget* screen, const QString& title, const QString& name, int gap,
                           std::function<void(kit::Col*, const T&)> fill, std::function<void()> onMore,
                           std::function<void()> onRetry)
{
    DetailFrame<T> f;
    f.more = new BarButton(
        {.icon = kit::foundation::Icon::more_horiz, .tooltip = QStringLiteral("More"), .onTap = std::move(onMore)});
    f.more->setObjectName(name + QStringLiteral(".more"));
    f.more->hide();
    f.footer = new kit::Holder({.hidesEmpty = true});
    f.footer->setObjectName(name + QStringLiteral(".footer"));
    f.footer->hide();
    f.loaded = new kit::Loaded<T>({
        .builder =
            [fill, gap](const T& item) {
                auto* body = new kit::Col({.gap = qreal(gap)});
                fill(body, item);
                return body;
            },
        .update = [fill](QWidget* body, const T& item) { fill(static_cast<kit::Col*>(body), item); },
        .onRetry = std::move(onRetry),
    });
    f.loaded->setObjectName(name + QStringLiteral(".loaded"));
    auto* column = new QVBoxLayout(screen);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new Screen({
        .title = title,
        .children = {f.loaded},
        .actions = QList<QWidget*>{f.more},
        .footer = f.footer,
    }));
    return f;
}

} // namespace scaffold
