#pragma once
// The frame of a loaded detail screen (a task, a purchase request): a "More" button for the
// bar and a footer slot, both hidden until the item is there, and the loaded body, under a
// Screen; and DetailScreen, the screen that stands in it and rebuilds from the container.
#include <QList>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <memory>

#include "kit/foundation/icons.h"
#include "kit/base.h"
#include "kit/holder.h"
#include "kit/cards.h"
#include "kit/loaded.h"
#include "platform/state/state.h"
#include "scaffold/rebuilding.h"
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

// A detail screen of one loaded item: the frame above, a link to the container that rebuilds
// it on every change it watched and on a new theme. The screen's constructor ends with start().
template<class T>
class DetailScreen : public QWidget {
public:
    kit::Loaded<T>* loaded() const { return _loaded; }

protected:
    struct Frame {
        QString title;
        QString name; // the parts' object names start with it
        int gap = 0;  // between the body's sections
    };

    DetailScreen(Frame frame, QWidget* parent) : QWidget(parent)
    {
        const auto f = detailFrame<T>(
            this, frame.title, frame.name, frame.gap, [this](kit::Col* body, const T& item) { fill(body, item); },
            [this] { openMore(); }, [this] { retry(); });
        _more = f.more;
        _footHolder = f.footer;
        _loaded = f.loaded;
    }

    // Links the screen to the container and runs its first rebuild.
    void start()
    {
        _ref = link(this, [this] { rebuild(); });
        kit::onThemeChange(this, [this] { rebuild(); });
        rebuild();
    }

    virtual void rebuild() = 0;
    // Fills the body, again in place on a new value.
    virtual void fill(kit::Col* body, const T& item) = 0;
    // The bar's "More" button.
    virtual void openMore() = 0;
    // The loaded body's "Try again".
    virtual void retry() = 0;

    std::unique_ptr<platform::state::ConsumerRef> _ref;
    kit::Loaded<T>* _loaded = nullptr;
    BarButton* _more = nullptr;
    kit::Holder* _footHolder = nullptr;
};

} // namespace scaffold
