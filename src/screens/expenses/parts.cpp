/*
 * Builds the small widgets that expense rows, panes and footers are made of. The widgets keep no
 * screen state: each gets its value when it is built and reports a tap through a callback, so a
 * changed choice is shown by building new ones. emptyLayout clears the old widgets away for that.
 * Wording and tones come from the rules, through ways() and chipOf().
 */
#include "screens/expenses/parts.h"

#include <QLayout>
#include <QPainter>

#include "core/format.h"
#include "kit/theme.h"
#include "screens/expenses/rules.h"
#include "kit/base.h"
#include "kit/chips.h"
#include "kit/inputs.h"
#include "kit/status.h"
#include "kit/foundation/pressable.h"
#include "kit/foundation/text.h"

namespace screens::expenses {

namespace format = core::format;
using namespace kit;
using namespace kit::foundation;

// A press only runs onToggle and leaves the box as it was built; the caller records the change and
// builds a new tick.
PayTick::PayTick(const api::models::Expense& expense, bool ticked, std::function<void()> onToggle, QWidget* parent)
    : Pressable(parent), _box(new TickBox(ticked, this))
{
    setObjectName(QStringLiteral("expenses.tick:") + expense.id);
    setChosen(ticked);
    setAccessibleName(QStringLiteral("Pay ") + expense.description);
    setRadius(6);
    // The box lies on top of the pressable area, so without this it would take the click itself.
    _box->setAttribute(Qt::WA_TransparentForMouseEvents);
    onPressed = std::move(onToggle);
}

bool PayTick::isTicked() const { return _box->isTicked(); }

void PayTick::resizeEvent(QResizeEvent* event)
{
    Pressable::resizeEvent(event);
    // No layout holds the box, so it is centred by hand: at the hinted 28 by 28 it sits at (2, 2).
    _box->setGeometry((width() - 24) / 2, (height() - 24) / 2, 24, 24);
}

DangerText::DangerText(QString text, std::function<void()> onTap, QWidget* parent)
    : Pressable(parent), _text(std::move(text))
{
    setAccessibleName(_text);
    setText(_text);
    setRadius(8);
    onPressed = std::move(onTap);
}

QSize DangerText::sizeHint() const
{
    // Same size and weight as in paintContent, so the measured width fits the drawn text, with 8
    // to spare on either side.
    const QFontMetrics m(ts(this, {.size = 15, .weight = 600}).font());
    return {m.horizontalAdvance(_text) + 16, 36};
}

void DangerText::paintContent(QPainter& p)
{
    const TextStyle s = ts(this, {.size = 15, .weight = 600, .color = VeContext::c(this).danger});
    p.setFont(s.font());
    p.setPen(s.colour);
    p.drawText(rect(), Qt::AlignCenter, _text);
}

void emptyLayout(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        // The widget is hidden at once, so it does not show beside its replacement while its
        // deletion is pending. takeAt hands the item over, so the item is deleted here.
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
}

QWidget* waysPills(const QString& selected, std::function<void(const QString&)> onTap)
{
    QList<std::pair<QString, QString>> items;
    // Each way is both the value and the label, so onTap receives the very text that is shown.
    for (const QString& w : ways())
        items.append({w, w});
    return new Pills<QString>({.items = items,
                               .selected = {selected},
                               .onTap = std::move(onTap),
                               .title = QStringLiteral("How did you pay?")});
}

QWidget* statusChip(const QString& status)
{
    const Chip c = chipOf(status);
    auto* chip = new VeChip({.text = c.text, .tone = c.tone});
    chip->setObjectName(QStringLiteral("expenses.chip"));
    return chip;
}

VText* amountText(const QWidget* context, const QString& amount)
{
    TextStyle s = ts(context, {.size = 15, .weight = 600});
    // Figures of equal width keep the digits of amounts in neighbouring rows in line.
    s.tabular = true;
    auto* t = new VText({.text = format::money(amount), .style = s, .maxLines = 1});
    t->setObjectName(QStringLiteral("expenses.amount"));
    return t;
}

} // namespace screens::expenses
