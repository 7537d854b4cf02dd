#pragma once
// Small pieces the task screen's files share (and the purchase screen's): an icon on its own, a
// text line, a row of widgets, swapping a section in place, the frame of a loaded detail screen.
#include <QColor>
#include <functional>
#include <QHBoxLayout>
#include <QPainter>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>

#include "ui/foundation/icons.h"
#include "ui/foundation/pressable.h"
#include "core/theme.h"
#include "ui/foundation/text.h"
#include "ui/kit.h"
#include "ui/kit_base.h"
#include "ui/loaded.h"
#include "ui/screen.h"

namespace taskparts {

// A progress bar 6 high with round ends: the track, then `share` (0 to 1) of it in the dot
// colour of the lamp word.
inline void paintBar(QPainter& p, const QWidget* w, qreal share, const QString& lamp)
{
    const VeColors& c = VeContext::c(w);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(c.track);
    p.drawRoundedRect(QRectF(w->rect()), 3, 3);
    if (share > 0) {
        p.setBrush(c.lamp(lamp).dot);
        p.drawRoundedRect(QRectF(0, 0, w->width() * qBound(0.0, share, 1.0), w->height()), 3, 3);
    }
}

class IconMark : public QWidget {
public:
    IconMark(Icon icon, qreal px, QColor colour, QWidget* parent = nullptr)
        : QWidget(parent), _icon(icon), _px(px), _colour(colour)
    {
        setFixedSize(int(px + 0.99), int(px + 0.99));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    Icon icon() const { return _icon; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        drawIcon(p, _icon, QRectF(rect()), _colour, _px);
    }

private:
    Icon _icon;
    qreal _px;
    QColor _colour;
};

inline VText* line(const QWidget* context, const QString& text, TsArgs args, int maxLines = 0)
{
    return new VText(VTextFields{.text = text, .style = ts(context, args), .maxLines = maxLines});
}

// A bare horizontal row.
inline QHBoxLayout* bareRow(QWidget* w, int spacing = 0)
{
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    return row;
}

// A holder whose one child is replaced as a whole.
class Slot : public QWidget {
public:
    explicit Slot(QWidget* parent = nullptr) : QWidget(parent)
    {
        _column = new QVBoxLayout(this);
        _column->setContentsMargins(0, 0, 0, 0);
        _column->setSpacing(0);
    }
    // The old child goes once the event loop is back (it may be the sender of what runs now).
    void set(QWidget* child)
    {
        if (_child) {
            _child->hide();
            _column->removeWidget(_child);
            _child->deleteLater();
        }
        _child = child;
        if (child)
            _column->addWidget(child);
        setHidden(child == nullptr);
    }
    QWidget* child() const { return _child; }

private:
    QVBoxLayout* _column;
    QWidget* _child = nullptr;
};

// A square button filled in the theme's inverse colours (those of the snack bar).
class FilledIconButton : public Pressable {
public:
    FilledIconButton(Icon icon, QString tooltip, std::function<void()> onTap, QWidget* parent = nullptr)
        : Pressable(parent), _icon(icon)
    {
        setToolTip(tooltip);
        setAccessibleName(tooltip);
        setRadius(12);
        setFixedSize(48, 48);
        onPressed = std::move(onTap);
    }

protected:
    void paintBackground(QPainter& p) override
    {
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(shape(), VeContext::c(this).button);
    }
    void paintContent(QPainter& p) override
    {
        drawIcon(p, _icon, QRectF(12, 12, 24, 24), VeContext::c(this).onButton, 24);
    }

private:
    Icon _icon;
};

// A note's bubble: the second surface, a line border, corners of 10.
class Bubble : public QWidget {
public:
    explicit Bubble(QWidget* child, QWidget* parent = nullptr) : QWidget(parent)
    {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(child);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const VeColors& c = VeContext::c(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(c.line, 1));
        p.setBrush(c.soft);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    }
};

// What a loaded detail screen has around its body: a "More" button for the bar and a footer
// slot, both hidden until the item is there, and the loaded body that `fill` fills, under a
// Screen titled `title`. Their object names are "<name>.more", "<name>.footer", "<name>.loaded".
template<class T, class Footer = Slot>
struct DetailFrame {
    BarButton* more = nullptr;
    Footer* footer = nullptr;
    Loaded<T>* loaded = nullptr;
};

template<class T, class Footer = Slot>
DetailFrame<T, Footer> detailFrame(QWidget* screen, const QString& title, const QString& name, int gap,
                                   std::function<void(Col*, const T&)> fill, std::function<void()> onMore,
                                   std::function<void()> onRetry)
{
    DetailFrame<T, Footer> f;
    f.more = new BarButton({.icon = Icon::more_horiz, .tooltip = QStringLiteral("More"), .onTap = std::move(onMore)});
    f.more->setObjectName(name + QStringLiteral(".more"));
    f.more->hide();
    f.footer = new Footer;
    f.footer->setObjectName(name + QStringLiteral(".footer"));
    f.footer->hide();
    f.loaded = new Loaded<T>({
        .builder = [fill, gap](const T& item) {
            auto* body = new Col({.gap = qreal(gap)});
            fill(body, item);
            return body;
        },
        .update = [fill](QWidget* body, const T& item) { fill(static_cast<Col*>(body), item); },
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

} // namespace taskparts
