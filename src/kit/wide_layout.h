#pragma once
// What wide screens lay their content out with: the scrolling body of a page, the list of a
// list pane, a list beside a fixed-width detail pane, the detail pane itself and its
// placeholder, and the filter bar above a list with its pills.
//
//   auto* split = new SplitView({.list = new PaneList({.children = rows, .gap = 8}),
//                                .detail = new Detail({.child = new TaskScreen(id), .key = id,
//                                                      .onClose = [this] { closeTask(); }}),
//                                .detailWidth = 560});
#include <QList>
#include <QMargins>
#include <QPointer>
#include <QScrollArea>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "kit/foundation/icons.h"
#include "kit/foundation/pressable.h"

class QPainterPath;
namespace kit::foundation {
class VText;
}

namespace kit {

class Col;
class PaneScope;

namespace wide {
// `rect` with its two bottom corners rounded by `radius` (none: a plain rectangle), for a
// panel or a last row whose top meets something straight.
QPainterPath bottomRounded(const QRectF& rect, qreal radius);
} // namespace wide

// A vertical scrolling list of children `gap` apart within `padding`; empty (nullptr)
// children are left out. With a maximum width the list stands at the top left of the body.
class ScrollColumn : public QScrollArea {
    Q_OBJECT
public:
    ScrollColumn(QList<QWidget*> children, int gap, QMargins padding, std::optional<int> maxWidth,
                 QWidget* parent = nullptr);
    // The column the children stand in.
    Col* column() const { return _column; }
    void add(QWidget* child);

private:
    Col* _column;
};

struct WidePageFields {
    QList<QWidget*> children = {};
    int gap = 0;
    std::optional<int> maxWidth = {};
};

// The scrolling body of a wide page: 32 at the sides, 28 above, 40 below.
class WidePage : public ScrollColumn {
    Q_OBJECT
public:
    explicit WidePage(WidePageFields fields = {}, QWidget* parent = nullptr);
    static constexpr QMargins kPadding{32, 28, 32, 40};
};

struct PaneListFields {
    QList<QWidget*> children = {};
    int gap = 0;
    QMargins padding = {};
};

// The scrolling list of a list pane.
class PaneList : public ScrollColumn {
    Q_OBJECT
public:
    explicit PaneList(PaneListFields fields = {}, QWidget* parent = nullptr);
};

struct SplitViewFields {
    QWidget* list = nullptr;
    QWidget* detail = nullptr;
    int detailWidth = 480;
};

// One row of the full height: the list takes what is left, a 1-px line, then the detail
// exactly detailWidth wide.
class SplitView : public QWidget {
    Q_OBJECT
public:
    explicit SplitView(SplitViewFields fields, QWidget* parent = nullptr);
    QWidget* list() const { return _list; }
    QWidget* detail() const { return _detail; }
    // Puts another detail in place of the current one (which is deleted).
    void setDetail(QWidget* detail);

private:
    QPointer<QWidget> _list;
    QPointer<QWidget> _detail;
    int _detailWidth;
};

struct DetailFields {
    QWidget* child = nullptr; // the screen shown in the pane
    std::function<void()> onClose = {};
    QString key = {}; // the item's identifier: another key is a fresh screen
};

// The detail pane: the screen under a PaneScope of kind pane, so it lays itself out as a pane
// and wide::leave from inside it runs onClose.
class Detail : public QWidget {
    Q_OBJECT
public:
    explicit Detail(DetailFields fields = {}, QWidget* parent = nullptr);

    QString key() const { return _key; }
    QWidget* child() const;
    PaneScope* scope() const { return _scope; }
    // Shows the screen `build` makes for `key`, unless that key already shows: the same key
    // keeps its screen (and what was typed in it), another starts a fresh one.
    void open(const QString& key, const std::function<QWidget*()>& build);
    void setOnClose(std::function<void()> onClose);

private:
    QString _key;
    PaneScope* _scope;
};

struct NothingOpenFields {
    QString text = {};
    foundation::Icon icon = foundation::Icon::none;
};

// What a full-width split shows beside its list: the chosen item in one Detail kept across
// choices (its screen fresh for another id), or the nothing-open note when none is chosen.
// Object names are "<name>.detail" and "<name>.nothingOpen".
struct SplitDetailFields {
    QString name = {};
    NothingOpenFields nothing = {};
    std::function<void()> onClose = {};
    std::function<QWidget*(const QString& id)> make = {};
};
void showInSplit(SplitView* split, const std::optional<QString>& open, const SplitDetailFields& fields);

// The card around a list's detail pane: the surface, corners of 14, a line-coloured border.
class DetailCard : public QWidget {
    Q_OBJECT
public:
    explicit DetailCard(QWidget* child, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The pane beside a full-width list: the chosen item's screen in a DetailCard (one Detail kept
// across choices, its screen fresh for another id), or the nothing-open note when none is
// chosen. Object names are "<name>.detailArea" (the pane), "<name>.detailCard", "<name>.nothing".
struct ListDetailFields {
    QString name = {};
    NothingOpenFields nothing = {};
    std::function<void()> onClose = {};
    std::function<QWidget*(const QString& id)> make = {};
};
class ListDetail : public QWidget {
    Q_OBJECT
public:
    explicit ListDetail(ListDetailFields fields, QWidget* parent = nullptr);
    // Shows item `id`, or the note without one; the item already shown keeps its screen.
    void showItem(const std::optional<QString>& id);
    // Whether anything was shown yet, and which item.
    bool hasShown() const { return _detail || _nothing; }
    const std::optional<QString>& shown() const { return _shown; }

private:
    ListDetailFields _f;
    QPointer<Detail> _detail;
    QPointer<QWidget> _nothing;
    std::optional<QString> _shown;
};

// The placeholder of an empty detail pane: a centred note in a box 320 wide.
class NothingOpen : public QWidget {
    Q_OBJECT
public:
    explicit NothingOpen(NothingOpenFields fields = {}, QWidget* parent = nullptr);
};

struct ToolbarFields {
    QList<QWidget*> children = {};
};

// The filters above a list: wrapped 8 apart across and between runs, each run centred
// vertically.
class Toolbar : public QWidget {
    Q_OBJECT
public:
    explicit Toolbar(ToolbarFields fields = {}, QWidget* parent = nullptr);
    void add(QWidget* child);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int run(int width, bool place) const;
    QList<QPointer<QWidget>> _children;
};

struct DropFilterFields {
    QString label = {};
    QString value = {};
    std::function<void()> onTap = {};
};

// One filter pill, 36 high: the label (muted), the value (600) and an expand-more arrow; a tap
// anywhere runs onTap.
class DropFilter : public foundation::Pressable {
    Q_OBJECT
public:
    explicit DropFilter(DropFilterFields fields = {}, QWidget* parent = nullptr);
    QString label() const { return _f.label; }
    QString value() const { return _f.value; }
    void setValue(const QString& value);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    QPainterPath shape() const override;
    void paintBackground(QPainter& p) override;
    void paintContent(QPainter& p) override;

private:
    DropFilterFields _f;
};

} // namespace kit
