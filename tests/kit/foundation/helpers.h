#pragma once
// Small shared pieces of the foundation tests.
#include <QDir>
#include <QFontDatabase>
#include <QWidget>

namespace uitest {

// The bundled interface font, so metrics don't follow the machine's fonts.
inline void loadFonts()
{
    static const bool done = [] {
        for (const QString& f : QDir(QStringLiteral(":/fonts/plex")).entryList())
            QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/plex/") + f);
        return true;
    }();
    (void)done;
}

// A child with a chosen size hint and, when `area` is set, a height that follows its width
// (area / width), like wrapping text.
class Box : public QWidget {
public:
    explicit Box(QSize hint, int area = 0, QWidget* parent = nullptr) : QWidget(parent), _hint(hint), _area(area)
    {
        QSizePolicy p(QSizePolicy::Preferred, QSizePolicy::Preferred);
        p.setHeightForWidth(area > 0);
        setSizePolicy(p);
    }
    QSize sizeHint() const override { return _hint; }
    QSize minimumSizeHint() const override { return {0, 0}; }
    bool hasHeightForWidth() const override { return _area > 0; }
    int heightForWidth(int w) const override { return _area > 0 ? (_area + w - 1) / std::max(1, w) : _hint.height(); }
    void setHint(QSize hint)
    {
        _hint = hint;
        updateGeometry();
    }

private:
    QSize _hint;
    int _area;
};

} // namespace uitest

#include <QCoro/QCoroTask>
#include <QTest>

#include <optional>

namespace uitest {

// Drives the event loop until the task is done (at most `ms`), then gives its value; nullopt
// when it did not finish in time.
template<class T>
std::optional<T> finish(QCoro::Task<T>& task, int ms = 2000)
{
    if (!QTest::qWaitFor([&] { return task.isReady(); }, ms))
        return std::nullopt;
    return QCoro::waitFor(task);
}

} // namespace uitest
