#pragma once
// Gallery pages that show a question: a plain backdrop that opens the question over the
// gallery's window once it is shown, and the state container the self-watching rows read.
#include "core/session.h"
#include "platform/state/state.h"
#include "kit/base.h"
#include "kit/foundation/text.h"
#include "velmo_app.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <memory>

namespace gallery {

// A backdrop a little like a screen, over which `open` puts its sheet (given the backdrop).
inline QWidget* sheetPage(const QString& heading, std::function<void(QWidget*)> open)
{
    auto* page = new QWidget;
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(24, 24, 24, 24);
    col->addWidget(
        new kit::foundation::VText({.text = heading, .style = kit::ts({.size = 22, .height = 28, .weight = 600})}));
    col->addWidget(new kit::foundation::VText(
        {.text = QStringLiteral("The screen behind the question."), .style = kit::ts({.size = 15})}));
    col->addStretch(1);
    QPointer<QWidget> p(page);
    QTimer::singleShot(0, page, [p, open] {
        if (p)
            open(p);
    });
    return page;
}

// Starts a question and leaves it: the window's end dismisses it.
template<class T>
void leave(QCoro::Task<T>&& task)
{
    auto keep = [](QCoro::Task<T> t) -> QCoro::Task<> {
        try {
            co_await t;
        } catch (...) {}
    };
    keep(std::move(task));
}

// The signed-in user "u1", who owns the organisation: the rows read these while they live.
inline platform::state::Container& galleryContainer()
{
    static platform::state::Container box({core::myIdProvider.overrideWithValue(QStringLiteral("u1")),
                                           core::isOwnerProvider.overrideWithValue(true),
                                           core::orgIdProvider.overrideWithValue(QStringLiteral("o1"))});
    return box;
}

// Installs the container while a page is built.
struct WithContainer {
    platform::state::ContainerScope scope{galleryContainer()};
};

} // namespace gallery
