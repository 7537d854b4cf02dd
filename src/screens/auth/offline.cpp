/*
 * Shows the page for an unreachable server and keeps trying to reload the session. The button, a
 * single-shot timer and the system's reachability signal all end in _retry, where _busy lets one
 * reload run at a time. A reload that leaves the page in place starts the timer again, with a wait
 * taken from the number of timer tries so far.
 */
#include "screens/auth/offline.h"

#include <QHBoxLayout>
#include <QNetworkInformation>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <stdexcept>

#include "core/realtime.h"
#include "core/session.h"
#include "platform/time/timing.h"
#include "kit/theme.h"
#include "screens/auth/frame.h"
#include "kit/foundation/layouts.h"
#include "kit/buttons.h"
#include "kit/cards.h"
#include "kit/foundation/icons.h"
#include "scaffold/rebuilding.h"

namespace screens::auth {

namespace live = core::live;
using core::sessionProvider;
using namespace kit;
using namespace kit::foundation;

namespace {

// The no-connection icon, 40 px, muted.
class OfflineIcon : public QWidget {
public:
    OfflineIcon() { setFixedSize(40, 40); }

protected:
    // The colour is looked up at each paint, so a repaint after a theme change draws the icon in
    // the new one.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        drawIcon(p, Icon::wifi_off, QRectF(rect()), VeContext::c(this).muted, 40);
    }
};

} // namespace

OfflineScreen::OfflineScreen(QWidget* parent) : QWidget(parent), _ref(scaffold::link(this, [] {}))
{
    // _retry reads the session through _ref, so the page cannot work without the container.
    if (!_ref)
        throw std::logic_error("OfflineScreen needs the state container");
    setObjectName(QStringLiteral("OfflineScreen"));
    auto* title = auth::themedText(QStringLiteral("Cannot reach the server"), {.size = 22, .height = 30, .weight = 600},
                                   false, Qt::AlignHCenter | Qt::AlignTop);
    auto* note = auth::themedText(QStringLiteral("Check the internet connection. You stay signed in."), {.size = 15},
                                  true, Qt::AlignHCenter | Qt::AlignTop);
    auto* retry = new ActionButton({.label = QStringLiteral("Try again"),
                                    .onPressed = [this]() -> QCoro::Task<> {
                                        // Never throws; the outcome is the session's new status.
                                        _next.stop();
                                        // A press does not raise _tries, so the wait after it is
                                        // no longer than the one it cut short. If a reload is
                                        // already running this returns at once, and that reload
                                        // starts the timer again when it ends.
                                        return _retry();
                                    },
                                    .kind = Btn::primary});
    retry->setObjectName(QStringLiteral("offline.retry"));
    // The wrapper can take the column's full width while the row inside keeps the fixed-size icon
    // in the middle.
    auto* icon = new QWidget;
    auto* iconRow = new QHBoxLayout(icon);
    iconRow->setContentsMargins(0, 0, 0, 0);
    iconRow->addWidget(new OfflineIcon, 0, Qt::AlignHCenter);
    auto* body = new Col({.gap = 16, .children = {icon, title, note, retry}});

    // The column at most 420 wide, in the middle of the page.
    auto* holder = new QWidget;
    auto* narrow = new MaxWidthLayout(420, Qt::AlignHCenter, holder);
    narrow->setWidget(body);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->addStretch(1);
    column->addWidget(holder);
    column->addStretch(1);

    // One firing makes one try; the next wait begins only after the reload has ended, so a slow
    // server does not pile up tries.
    _next.setSingleShot(true);
    // The count goes up before the try, so the wait that follows is already the next step:
    // backOff(0) before the first try, backOff(1) after it. The returned task is dropped, which is
    // fine for a QCoro task as it starts running when called.
    connect(&_next, &QTimer::timeout, this, [this] {
        ++_tries;
        _retry();
    });
    _schedule();
    // Where the system can say so, a network that comes back is tried at once.
    if (QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
        if (auto* network = QNetworkInformation::instance()) {
            // With this page as the context object, the connection ends when the page is
            // destroyed.
            connect(network, &QNetworkInformation::reachabilityChanged, this,
                    [this](QNetworkInformation::Reachability now) {
                        // Only full Online counts, not a merely local network. The timer is
                        // stopped first, as a firing during the reload would raise _tries without
                        // making a try.
                        if (now == QNetworkInformation::Reachability::Online && !_busy) {
                            _next.stop();
                            _retry();
                        }
                    });
        }
    }
}

// Starting a running timer restarts it, so there is never more than one wait pending.
void OfflineScreen::_schedule() { _next.start(platform::time::ms(live::backOff(_tries).count())); }

QCoro::Task<> OfflineScreen::_retry()
{
    if (_busy)
        co_return;
    _busy = true;
    // The reload can change the session's status and so take this page away; _busy and the timer
    // are touched only if it is still there.
    QPointer<OfflineScreen> self(this);
    const auto session = _ref->read(sessionProvider.notifier);
    co_await session->reload();
    if (!self)
        co_return;
    // Cleared before the next wait is set, or each later try would return at the check above.
    _busy = false;
    // Still here: the server is still out of reach.
    _schedule();
}

void OfflineScreen::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), VeContext::c(this).page);
}

} // namespace screens::auth
