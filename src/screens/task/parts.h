#pragma once
// The tasks area's small pieces. For the task screen: the send button and a note's bubble. For
// the form: section labels, the kind
// and choice cards, the boxes that open a picker, the "By when?" pills, the fold-out cards, a
// person's chip and the checklist whose rows are dragged by their handle.
#include <QColor>
#include <QList>
#include <QPointer>
#include <functional>
#include <optional>
#include <QHBoxLayout>
#include <QPainter>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>

#include "kit/foundation/icons.h"
#include "kit/foundation/pressable.h"
#include "kit/theme.h"
#include "kit/foundation/text.h"
#include "kit/holder.h"
#include "kit/base.h"
#include "kit/loaded.h"
#include "scaffold/screen.h"
class QHBoxLayout;
namespace kit::foundation {
class ColLayout;
class VText;
} // namespace kit::foundation
namespace kit {
class IconView;
} // namespace kit

namespace screens::task {

// Texts inside an awaited expression (the literal macro does not compile there).
inline QString txt(const char* s) { return QString::fromUtf8(s); }

// A square button filled in the theme's inverse colours (those of the snack bar).
class FilledIconButton : public kit::foundation::Pressable {
public:
    FilledIconButton(kit::foundation::Icon icon, QString tooltip, std::function<void()> onTap,
                     QWidget* parent = nullptr)
        : kit::foundation::Pressable(parent), _icon(icon)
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
        p.fillPath(shape(), kit::VeContext::c(this).button);
    }
    void paintContent(QPainter& p) override
    {
        kit::foundation::drawIcon(p, _icon, QRectF(12, 12, 24, 24), kit::VeContext::c(this).onButton, 24);
    }

private:
    kit::foundation::Icon _icon;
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
        const kit::VeColors& c = kit::VeContext::c(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(c.line, 1));
        p.setBrush(c.soft);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    }
};

} // namespace screens::task

namespace screens::task {

// namespace kit::foundation

// The title (16, w600) and an optional second line (14, muted), 2 apart.
QWidget* label(const QString& title, const std::optional<QString>& sub = std::nullopt);
// A message in the error colour (14), or nullptr without one. It is what a refused send brings
// into sight; the focus then goes to `field`, the control it is about, when given.
QWidget* errorLine(const std::optional<QString>& message, bool withIcon = false, QWidget* field = nullptr);

// A small round icon button (the remove cross, a chip's delete button, the add button).
class IconButton : public kit::foundation::Pressable {
    Q_OBJECT
public:
    IconButton(kit::foundation::Icon icon, qreal iconSize, qreal side, const QString& tooltip, bool tonal = false,
               QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    QPainterPath shape() const override;
    void paintBackground(QPainter& p) override;
    void paintContent(QPainter& p) override;

private:
    kit::foundation::Icon _icon;
    qreal _iconSize;
    qreal _side;
    bool _tonal;
};

// A card of a row of two: kind of work and the choices. Highlighted while chosen.
class ChoiceCard : public kit::foundation::Pressable {
    Q_OBJECT
public:
    struct Fields {
        QString title;
        std::optional<QString> explanation = {};
        kit::foundation::Icon icon = kit::foundation::Icon::none; // the kind cards: the icon over the title, centred
        bool chosen = false;
        std::function<void()> onTap = {};
    };
    explicit ChoiceCard(Fields fields, QWidget* parent = nullptr);

protected:
    void paintBackground(QPainter& p) override;
    // Grows to hold its wrapped lines at the width it was given.
    void resizeEvent(QResizeEvent* event) override;

private:
    Fields _f;
};

// A row of two equal cards 10 apart.
QWidget* pairRow(QWidget* first, QWidget* second);

// A tappable box with a 1.5 border (2 in the error colour with an error) and a drop-down icon
// at the right; its content is laid out in `row()`. What it shows changes in place: the box the
// person pressed stays the same widget, with its focus.
class BoxButton : public kit::foundation::Pressable {
    Q_OBJECT
public:
    explicit BoxButton(bool error = false, QWidget* parent = nullptr);
    QHBoxLayout* row() const { return _row; }
    // Adds a widget that only shows (clicks go to the box).
    void addShown(QWidget* w, int stretch = 0);
    void addEnd();
    // Takes away everything the row shows, the drop-down icon too.
    void clearShown();
    void setError(bool error);

protected:
    void paintBackground(QPainter& p) override;

private:
    QHBoxLayout* _row;
    bool _error;
};

// The project and step box: an icon tile, the value (or a placeholder) with a second line.
class PickerBox : public BoxButton {
    Q_OBJECT
public:
    PickerBox(kit::foundation::Icon icon, std::function<void()> onTap, QWidget* parent = nullptr);
    void setValue(const QString& value, const std::optional<QString>& sub, bool placeholder);

private:
    kit::foundation::VText* _value;
    kit::foundation::VText* _sub;
};

// A "By when?" pill: 48 high, round ends, one line cut with an ellipsis.
class WhenPill : public kit::foundation::Pressable {
    Q_OBJECT
public:
    WhenPill(const QString& text, kit::foundation::Icon icon, bool chosen, std::function<void()> onTap,
             QWidget* parent = nullptr);
    QString text() const { return _text; }
    void setText(const QString& text);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    QPainterPath shape() const override;
    void paintBackground(QPainter& p) override;
    void paintContent(QPainter& p) override;

private:
    QString _text;
    kit::foundation::Icon _icon;
};

// A card whose header (icon tile, title, add or collapse icon) opens and closes it; its
// children stay while it is closed, hidden.
class FoldCard : public QWidget {
    Q_OBJECT
public:
    FoldCard(kit::foundation::Icon icon, const QString& title, bool open, std::function<void()> onTap,
             QList<QWidget*> children, QWidget* parent = nullptr);
    kit::foundation::Pressable* header() const { return _header; }
    bool isOpen() const { return _open; }
    void setOpen(bool open);
    void setTitle(const QString& title);
    // The children, in order; one handed in again is kept as it is.
    void setChildren(QList<QWidget*> children);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    kit::foundation::Pressable* _header;
    kit::foundation::VText* _title;
    kit::IconView* _mark;
    QWidget* _body;
    kit::Holder* _children;
    bool _open = false;
};

// A chosen person in the people box: avatar, first name, delete button.
class PersonChip : public QWidget {
    Q_OBJECT
public:
    PersonChip(const QString& id, const QString& fullName, const QString& label, std::function<void()> onRemove,
               QWidget* parent = nullptr);
    IconButton* removeButton() const { return _remove; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    IconButton* _remove;
};

// The checklist's rows; a row is dragged by its handle and dropped between two others. `onMove`
// gets the old index and the drop index, both counted before the move.
class DragList : public QWidget {
    Q_OBJECT
public:
    using Move = std::function<void(int from, int drop)>;
    explicit DragList(Move onMove, QWidget* parent = nullptr);
    void add(QWidget* row, QWidget* handle);
    // The rows in this order: those left out go, new ones join.
    void arrange(const QList<QWidget*>& rows, const QList<QWidget*>& handles);
    QList<QWidget*> rows() const { return _rows; }
    // Where a row dropped at `y` (in the list's coordinates) lands.
    int dropIndexAt(int y) const;
    bool dragging() const { return _from >= 0; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    Move _onMove;
    kit::foundation::ColLayout* _col;
    QList<QWidget*> _rows;
    QList<QWidget*> _handles;
    int _from = -1;
    int _drop = -1;
};

} // namespace screens::task
