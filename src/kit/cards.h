#pragma once
// The layout pieces screens are built from: the column, cards, list cards and rows, section
// titles, equal halves, figure tiles, the thin bar, label-value lines, and the action card.
// Absent children (nullptr) take no place and no gap; the component takes ownership of the
// children it is given.
#include "kit/foundation/lazy_column.h"
#include "kit/foundation/pressable.h"
#include "kit/foundation/text.h"

#include <QAccessible>
#include <QColor>
#include <QList>
#include <QMargins>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace kit::foundation {
class ColLayout;
}
class QPainter;

namespace kit::foundation {
class VText;
}

namespace kit {

class LinkText;

// The size `w` asks for: its hint within its minimum and maximum sizes, as layouts read it.
QSize hintOf(const QWidget* w);
// The height `w` takes at `width`: by its height-for-width when it has one, else its hint.
int heightAt(const QWidget* w, int width);
// A card's rounded surface with its 1-px border in the line colour, as VeCard draws it.
void paintCardSurface(QPainter& p, const QWidget* w, qreal radius);
// A bar filled to `share` (0 to 1) in the working lamp's colour over the track, cut square at
// the fill's end and rounded by `radius` at the bar's ends.
void paintShareBar(QPainter& p, const QWidget* w, qreal share, qreal radius);

struct ColFields {
    qreal gap = 0;
    QList<QWidget*> children = {};
    Qt::Alignment crossAxis = {}; // empty: stretched across, as every screen uses it
};

// A column only as tall as its children, `gap` apart.
class Col : public QWidget {
    Q_OBJECT
public:
    explicit Col(ColFields fields = {}, QWidget* parent = nullptr);
    // Appends a child (nullptr is ignored).
    void add(QWidget* child);
    foundation::ColLayout* colLayout() const { return _layout; }

private:
    foundation::ColLayout* _layout;
    Qt::Alignment _cross;
};

struct VeCardFields {
    QWidget* child = nullptr;
    QMargins padding = {16, 14, 16, 16};
    std::function<void()> onTap = {}; // present: the whole card is tappable
};

// A rounded (12) surface with a 1-px line border.
class VeCard : public QWidget {
    Q_OBJECT
public:
    explicit VeCard(VeCardFields fields = {}, QWidget* parent = nullptr);
    QWidget* child() const { return _child; }
    // The tappable surface inside the border (objectName "card.tap"), or nullptr.
    foundation::Pressable* tapArea() const { return _tap; }

    static constexpr qreal kRadius = 12;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* _child;
    foundation::Pressable* _tap = nullptr;
};

struct ListCardFields {
    QList<QWidget*> children = {};
};

// The card of a list: rows stacked full width with 1-px dividers between the shown ones. The
// first and last rows get the card's inner corners, so their fills and overlays stay inside.
class ListCard : public QWidget {
    Q_OBJECT
public:
    explicit ListCard(ListCardFields fields = {}, QWidget* parent = nullptr);
    void add(QWidget* child);
    // Puts `child` in at `index` among the rows (the rows around it stay as they are).
    void insert(int index, QWidget* child);
    // The dividers at the current geometry, in card coordinates.
    QList<QRect> dividers() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void childEvent(QChildEvent* event) override;

private:
    void squareCorners(QWidget* child);
    void roundFirstAndLast();
    void roundEnds();
    QList<QWidget*> shown() const;

    foundation::ColLayout* _layout;
    QList<QWidget*> _children;
    QPointer<QWidget> _first, _last; // the shown rows that carry the card's inner corners
};

// A list card for long lists: rows are made as they come into view (see LazyColumn), with the
// same dividers and inner corners as ListCard.
class LazyListCard : public foundation::LazyColumn {
    Q_OBJECT
public:
    LazyListCard(int count, std::function<QWidget*(int index)> make, QWidget* parent = nullptr);

protected:
    void itemMade(int index, QWidget* item) override;
    void paintEvent(QPaintEvent* event) override;
};

struct VeRowFields {
    QString title = {};
    std::optional<QString> subtitle = {}; // given (even empty): at least 64 high
    QColor subtitleColor = {};            // invalid: muted
    QWidget* leading = nullptr;
    QWidget* trailing = nullptr;
    std::function<void()> onTap = {};
    std::optional<bool> chevron = {}; // absent: shown with onTap and no trailing
    QColor titleColor = {};           // invalid: ink
    int titleWeight = 500;
    bool selected = false;
    QWidget* chips = nullptr; // under the texts
};

// The list row.
class VeRow : public foundation::Pressable {
    Q_OBJECT
public:
    explicit VeRow(VeRowFields fields = {}, QWidget* parent = nullptr);

    QString title() const { return _f.title; }
    void setTitle(const QString& title);
    void setSubtitle(std::optional<QString> subtitle);
    void setSelected(bool selected);
    bool isSelected() const { return _f.selected; }
    void setOnTap(std::function<void()> onTap);
    bool isTappable() const { return bool(_f.onTap); }
    bool showsChevron() const;
    int minimumRowHeight() const { return _f.subtitle ? 64 : 56; }
    // The corners of the row's own shape (a list card rounds its first and last row).
    void setCornerRadii(qreal top, qreal bottom);
    // The role reported to assistive tools; by default Button when tappable, else ListItem.
    void setAccessibleRole(std::optional<QAccessible::Role> role);
    QAccessible::Role accessibleRole() const;

    // The texts, drawn by the row itself: a list holds many rows, and a widget per text would
    // be most of their cost.
    const foundation::TextBlock& titleText() const { return _title; }
    const foundation::TextBlock& subtitleText() const { return _subtitle; }
    QString subtitle() const { return _f.subtitle.value_or(QString()); }
    bool showsSubtitle() const { return _f.subtitle && !_f.subtitle->isEmpty(); }
    // Where they are drawn, in row coordinates; the subtitle's is empty when it is not shown.
    QRect titleRect() const { return _titleRect; }
    QRect subtitleRect() const { return _subtitleRect; }
    // The title's lines as drawn at the row's width.
    QStringList titleLines() const { return _title.visibleLines(_titleRect.width()); }
    QStringList subtitleLines() const { return _subtitle.visibleLines(_subtitleRect.width()); }
    void setSubtitleMaxLines(int lines);
    // The title and subtitle one line each, cut with an ellipsis; the row's tooltip then holds
    // what was cut, whole.
    void holdToOneLine();
    // The title as a file name: at most two lines, cut in the middle so that the extension
    // stays, the whole name as the row's tooltip while cut.
    void showTitleAsFileName();
    QRect chevronRect() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    QPainterPath shape() const override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct Plan;
    Plan plan(int width) const;
    void place();
    void restyle();
    void applyTap();
    // The texts' content or lines changed: the row measures, places and draws them again.
    void textsChanged();
    void updateTip();

    VeRowFields _f;
    foundation::TextBlock _title;
    foundation::TextBlock _subtitle;
    QRect _titleRect, _subtitleRect;
    bool _oneLine = false;
    bool _fileName = false;
    qreal _topRadius = 0;
    qreal _bottomRadius = 0;
    std::optional<QAccessible::Role> _role;
    mutable int _askedWidth = -1;
};

struct SectionTitleFields {
    QString title = {};
    LinkText* link = nullptr;
};

class SectionTitle : public QWidget {
    Q_OBJECT
public:
    explicit SectionTitle(SectionTitleFields fields = {}, QWidget* parent = nullptr);
    foundation::VText* titleText() const { return _title; }

private:
    foundation::VText* _title;
};

struct TwoFields {
    QWidget* first = nullptr;
    QWidget* second = nullptr;
};

// Two exactly equal halves, 10 px apart.
class Two : public QWidget {
    Q_OBJECT
public:
    explicit Two(TwoFields fields = {}, QWidget* parent = nullptr);
};

struct Tile {
    QString value = {};
    QString label = {};
    QString tone = {}; // empty: the value in ink
};

struct TilesFields {
    QList<Tile> tiles = {};
};

// Equal tiles 8 px apart, all as tall as the tallest; a value too wide shrinks to fit.
class Tiles : public QWidget {
    Q_OBJECT
public:
    explicit Tiles(TilesFields fields = {}, QWidget* parent = nullptr);
    // The value texts, in order.
    QList<foundation::VText*> values() const { return _values; }

private:
    QList<foundation::VText*> _values;
};

struct BarFields {
    qreal value = 0; // 0..1, clamped
};

// A 6-px bar: the share in ok, the rest in line.
class Bar : public QWidget {
    Q_OBJECT
public:
    explicit Bar(BarFields fields = {}, QWidget* parent = nullptr);
    qreal shown() const;
    void setValue(qreal value);
    QSize sizeHint() const override { return {100, 6}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal _value;
};

struct KvFields {
    QString label = {};
    QString value = {};
    QColor valueColor = {}; // invalid: ink
    bool strong = false;
};

// A label in the left half and its value, right-aligned, in the right half.
class Kv : public QWidget {
    Q_OBJECT
public:
    explicit Kv(KvFields fields = {}, QWidget* parent = nullptr);
    foundation::VText* labelText() const { return _label; }
    foundation::VText* valueText() const { return _value; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void restyle();
    KvFields _f;
    foundation::VText* _label;
    foundation::VText* _value;
};

struct ActionCardFields {
    QWidget* content = nullptr; // as a rule an avatar beside a name and a detail line
    QWidget* actions = nullptr; // as a rule a Two of two buttons
    qreal actionsWidth = 280;
};

// A card with its content and a pair of buttons: beside the content from 600 wide, under it
// when narrower.
class ActionCard : public VeCard {
    Q_OBJECT
public:
    explicit ActionCard(ActionCardFields fields = {}, QWidget* parent = nullptr);
    // True when the buttons stand beside the content at the current width.
    bool isRow() const;

    static constexpr int kRowFrom = 600;
};

} // namespace kit
