#pragma once
// Short messages at the bottom of the window, and the runner that turns a server action's
// outcome into one.
//
// Toasts live on a light layer of their own per window: no barrier, no focus, pointer input
// passes through, and it stays above the overlays, so a toast raised from a sheet is readable.
// A new toast replaces the one shown at once; each closes itself after 4 s.
//
// On the phone a toast is a bar across the window. On a wide window it is as wide as its text
// (at most 560) and stands centred at the bottom of the current screen: the top layer's card,
// else the content area its frame marked (markToastArea), else the window; always above that
// screen's foot bar.
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QTimer;
namespace kit::foundation {
class VText;
}

namespace kit {

// One shown message (objectName "toast").
class Toast : public QWidget {
    Q_OBJECT
public:
    explicit Toast(const QString& text, QWidget* window);
    QString text() const;
    // The bar's place in a window of this size: 15 from the sides, 10 from the bottom. The
    // widget itself is larger by the room its shadow takes.
    QRect barIn(QSize window) const;
    // The wide window's bar: as wide as the text (at most kMaxWideWidth, and 15 inside each side
    // of `area`), centred in `area`, 10 above its bottom.
    QRect barOver(QRect area) const;
    // The bar inside the widget.
    QRect bar() const;

    static constexpr int kSideMargin = 15;
    static constexpr int kBottomMargin = 10;
    static constexpr int kShowMs = 4000;
    static constexpr int kMaxWideWidth = 560;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    foundation::VText* _text;
};

class ToastHost : public QObject {
    Q_OBJECT
public:
    // The host of w->window(), created on first use and owned by the window; nullptr for nullptr.
    static ToastHost* of(QWidget* w);

    void show(const QString& text);
    // The toast on screen, or nullptr.
    Toast* current() const { return _toast; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit ToastHost(QWidget* window);
    void place();
    // Where the current screen stands on a wide window, and the widget that holds it (null
    // for the whole window).
    QRect screenArea(QWidget** holder) const;
    void keepOnTop();
    void close();

    QPointer<QWidget> _window;
    QPointer<Toast> _toast;
    QTimer* _timer;
};

// An asynchronous operation without arguments.
using Action = std::function<QCoro::Task<>()>;

// Shows `text` at the bottom of the context's window. Dropped without a context.
void toast(QWidget* context, const QString& text);

// Marks `area` as the content of the screens a wide frame shows (right of its side bar): a toast
// on a wide window without an open layer is centred at its bottom.
void markToastArea(QWidget* area);

// Runs `action`. Success: toasts `done` (when given) and gives true. A platform::state::told::Failure (an
// ApiError, platform/state/told.h): toasts its message and gives false. Any other failure: toasts "Something went wrong." and gives false;
// nothing is thrown. The toasts are left out when `context` was destroyed meanwhile.
//
// The action is kept alive in attempt's own frame until it ends, so a coroutine lambda's
// captures stay valid for the whole run. Build the lambda in a named local before a co_await:
//     kit::Action save = [this]() -> QCoro::Task<> { co_await _api->post(...); };
//     const bool ok = co_await kit::attempt(this, save, "Saved.");
QCoro::Task<bool> attempt(QWidget* context, Action action, QString done = {});

inline constexpr const char* kSomethingWentWrong = "Something went wrong.";

} // namespace kit
