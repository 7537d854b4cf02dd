#pragma once
// A place in a screen whose content is built again whenever what it shows changes: the new
// content goes in, the old one is deleted once the event that replaced it is over (it may be
// the row whose tap caused the change).
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

#include "ui/foundation/icons.h"
#include "ui/screen.h"

namespace screens {

class Holder : public QWidget {
public:
    explicit Holder(QWidget* parent = nullptr) : QWidget(parent)
    {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
    }
    void set(QWidget* content)
    {
        if (_content) {
            _content->hide();
            layout()->removeWidget(_content);
            _content->deleteLater();
        }
        _content = content;
        if (content)
            layout()->addWidget(content);
    }
    QWidget* content() const { return _content; }

private:
    QPointer<QWidget> _content;
};

// An icon alone, `size` square, in `colour`.
inline QWidget* iconMark(Icon icon, qreal size, QColor colour)
{
    auto* w = new QWidget;
    w->setFixedSize(int(size), int(size));
    scaffold::onPaint(w, [icon, size, colour](QPainter& p, QWidget*) { drawIcon(p, icon, QRectF(0, 0, size, size), colour, size); });
    return w;
}

} // namespace screens
