#pragma once
// The size classes of the top-level window. Wide: at least 900 wide and 480 high. Full: wide
// and at least 1200 wide. Anything else is the phone layout.
#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QWidget>

namespace kit::foundation {

inline constexpr int kWideMinWidth = 900;
inline constexpr int kWideMinHeight = 480;
inline constexpr int kFullMinWidth = 1200;
// The smallest window the phone shell lays out unbroken; the window never shrinks below it.
inline constexpr int kMinWindowWidth = 360;
inline constexpr int kMinWindowHeight = 400;

bool isWideSize(QSize window);
bool isFullSize(QSize window);

// The same test as WindowMetrics::isWide for callers that must not subscribe (the router's
// page builder); false for nullptr.
bool wideWindow(const QWidget* w);

// One per top-level window, created on first use and owned by the window.
class WindowMetrics : public QObject {
    Q_OBJECT
public:
    // The metrics of w->window(); nullptr for nullptr. Ask once `w` sits in its window: the
    // object stays bound to the window it was made for.
    static WindowMetrics* of(QWidget* w);

    QWidget* window() const { return _window; }
    // Read live, so a window resized while hidden answers at once; the signals follow the
    // resize event.
    QSize size() const;
    bool isWide() const { return isWideSize(size()); }
    bool isFull() const { return isFullSize(size()); }
    // Safe-area and keyboard insets: always zero on the desktop, kept so that layout rules
    // that add them stay readable.
    QMargins insets() const { return {}; }

signals:
    // Only when a breakpoint is crossed, never for a resize within one size class.
    void wideChanged(bool wide);
    void fullChanged(bool full);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit WindowMetrics(QWidget* window);
    void update();

    QPointer<QWidget> _window;
    bool _wide = false;
    bool _full = false;
};

} // namespace kit::foundation
