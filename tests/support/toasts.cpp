#include "support/toasts.h"

#include <QCoreApplication>
#include <QEvent>

#include "support/wait.h"
#include "kit/toast.h"

using namespace kit;

namespace test {

namespace {
constexpr char kRecorded[] = "velmoTestRecorded";
}

ToastLog::ToastLog() { QCoreApplication::instance()->installEventFilter(this); }

ToastLog::~ToastLog()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

bool ToastLog::waitFor(const QString& text, int ms)
{
    qsizetype at = -1;
    const bool seen = waitUntil([&] { return (at = _texts.indexOf(text, _taken)) >= 0; }, ms);
    if (seen)
        _taken = at + 1;
    return seen;
}

void ToastLog::clear()
{
    _texts.clear();
    _taken = 0;
}

bool ToastLog::eventFilter(QObject* watched, QEvent* event)
{
    // Each toast is a widget of its own, shown once its text is set; shown again (its window
    // hidden and shown), it is still the same toast.
    if (event->type() == QEvent::Show) {
        if (auto* toast = qobject_cast<Toast*>(watched); toast && !toast->property(kRecorded).toBool()) {
            toast->setProperty(kRecorded, true);
            _texts.append(toast->text());
        }
    }
    return false;
}

} // namespace test
