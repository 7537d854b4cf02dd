#include "kit/holder.h"

#include <QVBoxLayout>

#include "kit/foundation/layouts.h"

namespace kit {

using namespace foundation;

Holder::Holder(QWidget* parent) : Holder(Fields{}, parent) {}

Holder::Holder(Fields fields, QWidget* parent) : QWidget(parent), _hidesEmpty(fields.hidesEmpty)
{
    if (fields.stacks) {
        _column = new ColLayout(fields.gap, this);
    } else {
        auto* box = new QVBoxLayout(this);
        box->setSpacing(fields.gap);
        _column = box;
    }
    _column->setContentsMargins(0, 0, 0, 0);
}

void Holder::set(QWidget* content) { set(content ? QList<QWidget*>{content} : QList<QWidget*>{}); }

void Holder::set(QList<QWidget*> children)
{
    children.removeAll(nullptr);
    for (const QPointer<QWidget>& old : std::as_const(_children)) {
        if (old && !children.contains(old.data())) {
            old->hide();
            _column->removeWidget(old);
            old->deleteLater();
        }
    }
    _children.clear();
    for (QWidget* w : std::as_const(children)) {
        _column->removeWidget(w);
        _column->addWidget(w);
        // At once, not when the event loop is back: no frame shows the holder empty. One
        // hidden on purpose stays hidden, as the layout would keep it.
        if (!(w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide)))
            w->show();
        _children.append(w);
    }
    if (_hidesEmpty)
        setHidden(_children.isEmpty());
}

QWidget* Holder::content() const
{
    for (const QPointer<QWidget>& w : _children)
        if (w)
            return w;
    return nullptr;
}

} // namespace kit
