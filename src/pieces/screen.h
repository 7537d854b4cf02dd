#pragma once
// The one scaffold of every screen after sign-in. A screen describes itself once (title,
// content, actions, footer, new button) and Screen lays it out as a phone page, a wide page in
// the desktop frame, a detail pane beside a list, a slide-over panel or a dialog card, by the
// nearest PaneScope and the window's size. When the window crosses a breakpoint, or the pane
// kind changes, the same content widgets move into the new form: typed text, the focused field
// and the scroll position stay.
//
//   auto* screen = new Screen({
//       .title = "Inbox",
//       .actions = QList<QWidget*>{new VeButton({.label = "Mark all read", .kind = Btn::text, ...})},
//       .children = {rows},
//       .onRefresh = [this]() -> QCoro::Task<> { ... },
//   }, this);
#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "kit/foundation/icons.h"
#include "kit/foundation/layouts.h"
#include "kit/foundation/pressable.h"
#include "platform/router/router.h"
#include "kit/wide.h"

class QAbstractButton;
class QHBoxLayout;
class QPainter;
class QVBoxLayout;
namespace kit {
class Col;
class PaneScope;
class Spinner;
} // namespace kit
namespace kit::foundation {
struct TextStyle;
class VText;
} // namespace kit::foundation

namespace pieces {

class WideFrame;

// Small helpers of the scaffold and the frame.
namespace scaffold {
// A box layout on `owner` without margins or spacing.
QVBoxLayout* bareColumn(QWidget* owner);
// A row layout on `owner` without margins, its items `spacing` apart.
QHBoxLayout* bareRow(QWidget* owner, int spacing = 0);
// Paints on `w` after `w` has painted itself (for small widgets that only draw a mark).
void onPaint(QWidget* w, std::function<void(QPainter&, QWidget*)> paint);
} // namespace scaffold

// A round icon button of a bar: 40 across, the icon at 24 (or `iconSize`).
class BarButton : public kit::foundation::Pressable {
    Q_OBJECT
public:
    struct Fields {
        kit::foundation::Icon icon = kit::foundation::Icon::none;
        QString tooltip = {}; // also its spoken name
        std::function<void()> onTap = {};
        qreal iconSize = 24;
        QColor colour = {}; // invalid: ink
    };
    explicit BarButton(Fields fields, QWidget* parent = nullptr);
    const Fields& fields() const { return _f; }
    QSize sizeHint() const override { return {40, 40}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    QPainterPath shape() const override;
    void paintContent(QPainter& p) override;

private:
    Fields _f;
};

struct NewButtonFields {
    std::function<void()> onPressed = {};
    QString label = {}; // after the plus sign
};

// A filled button with a plus before its label (16, weight 600), both in the button text
// colour on the button fill: the phone's NewButton and the wide top bar's TopButton.
class PlusButton : public kit::foundation::Pressable {
    Q_OBJECT
public:
    struct Look {
        qreal height = 44;
        qreal radius = 10;
        qreal icon = 20;
        qreal left = 14;  // before the icon
        qreal right = 18; // after the label
    };
    PlusButton(QString label, std::function<void()> onTap, Look look, QWidget* parent = nullptr);
    QString label() const { return _label; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintBackground(QPainter& p) override;
    void paintContent(QPainter& p) override;

private:
    QString _label;
    std::function<void()> _onTap;
    Look _look;
};

// The screen's "new ..." button. On the phone a floating button at the bottom right (56 high,
// corners of 16); on a wide page the frame's top bar shows it as a TopButton and this widget
// stays hidden.
class NewButton : public PlusButton {
    Q_OBJECT
public:
    explicit NewButton(NewButtonFields fields, QWidget* parent = nullptr);
    const NewButtonFields& fields() const { return _f; }

private:
    NewButtonFields _f;
};

struct FootBarFields {
    QList<QWidget*> buttons = {}; // absent ones are dropped
    std::optional<QString> note = {};
};

// The bottom action bar. From 700 wide (its own width) a row: the note taking the free width,
// then each button at its natural width within 150..420, 10 before each. Narrower a stack
// centred at most 640 wide: the note centred, then the buttons at full width, 8 apart.
class FootBar : public QWidget {
    Q_OBJECT
public:
    explicit FootBar(FootBarFields fields, QWidget* parent = nullptr);

    static constexpr int kRowFrom = 700;
    bool isRow() const { return width() >= kRowFrom; }
    const QList<QWidget*>& buttons() const { return _buttons; }
    kit::foundation::VText* noteText() const { return _note; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    // Lays out at `width`; places the children when `place`. Gives the height.
    int run(int width, bool place) const;

    QList<QWidget*> _buttons;
    kit::foundation::VText* _note = nullptr;
};

// The scrolling list of a screen's children. In the phone form it offers pull-to-refresh: at
// the top, an upward wheel or a drag down beyond 64 pixels runs the refresh with a spinner
// shown until it ends.
class ScreenList : public kit::foundation::ShrinkScrollArea {
    Q_OBJECT
public:
    explicit ScreenList(QList<QWidget*> children, qreal gap, QWidget* parent = nullptr);

    kit::Col* column() const { return _col; }
    // Margins around the children and the greatest width of their column, which stands at the
    // top, centred.
    void setFrame(QMargins margins, int maxWidth);
    QMargins margins() const;
    int maxWidth() const;
    // Whether the list shrinks to its content (the dialog form) or fills its place.
    void setShrink(bool shrink);
    bool shrinks() const { return _shrink; }

    using Refresh = std::function<QCoro::Task<>()>;
    void setRefresh(Refresh refresh);
    bool offersRefresh() const { return bool(_refresh); }
    bool refreshing() const { return _refreshing; }
    // What the gesture starts; nothing while one runs.
    void refresh();

    static constexpr int kPullDistance = 64;

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return _shrink; }
    int heightForWidth(int width) const override;

protected:
    void wheelEvent(QWheelEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QCoro::Task<> runRefresh(Refresh refresh);
    void pulled(qreal by);
    void placeSpinner();

    QWidget* _holder;
    kit::foundation::MaxWidthLayout* _width;
    kit::Col* _col;
    bool _shrink = false;
    Refresh _refresh;
    bool _refreshing = false;
    qreal _pull = 0;
    std::optional<int> _dragFrom;
    kit::Spinner* _spinner = nullptr;
};

struct ScreenFields {
    std::optional<QString> title = {};
    QWidget* titleWidget = nullptr;
    std::optional<QString> wideTitle = {};
    std::optional<QString> subtitle = {};
    bool search = false;           // phone: a search button first among the actions
    QList<QWidget*> children = {}; // absent ones are dropped
    QWidget* body = nullptr;       // replaces the children
    QWidget* wideBody = nullptr;   // the wide form's body
    std::optional<QList<QWidget*>> actions = {};
    QWidget* footer = nullptr;
    NewButton* newButton = nullptr;
    std::function<QCoro::Task<>()> onRefresh = {}; // phone: pull-to-refresh of the children
    qreal gap = 20;
    QWidget* leading = nullptr; // phone: replaces the menu button
};

class Screen : public QWidget {
    Q_OBJECT
public:
    enum class Form { phone, wide, pane, slide, dialog };

    explicit Screen(ScreenFields fields, QWidget* parent = nullptr);
    ~Screen() override;

    // The form that stands now; the one it should have is decided again when the screen is
    // shown, when its window crosses a breakpoint and when its pane kind changes.
    Form form() const { return _form; }
    // Decides the form again and moves the content when it changed.
    void updateForm();
    // The form for a pane kind in a window that is or is not wide.
    static Form formFor(kit::PaneKind kind, bool wide);

    // The children list; null when the screen has a body.
    ScreenList* list() const { return _list; }
    // What holds the current form; its objectName names it ("screen.phone", "screen.wide",
    // "screen.pane", "screen.slide", "screen.dialog").
    QWidget* formWidget() const { return _shown; }
    // The desktop frame of the wide form, else null.
    WideFrame* frame() const;
    const ScreenFields& fields() const { return _f; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    enum class Leading { none, given, menu, back };
    Leading leadingNow() const;
    void build(Form form, Leading leading);
    void forgetWhenGone();
    void park(QWidget* w);
    void parkAll();
    QWidget* buildPhone(Leading leading);
    QWidget* buildWide();
    QWidget* buildPane(bool closable);
    QWidget* buildDialog();
    // The header of the pane and dialog forms; no close button without `closeName`.
    QWidget* buildHeader(const QString& name, int height, bool filled, const kit::foundation::TextStyle& titleStyle,
                         const QString& closeName, const QString& closeTip);
    QWidget* content(Form form);
    void placeNewButton();
    void followScope();
    // Esc on the phone's page: asks first when something is unsent, then presses `button`.
    QCoro::Task<> escape(QPointer<QAbstractButton> button);
    // Puts a content widget into the form being built.
    void take(QWidget* w);
    // The actions that are there, taken for the form being built.
    QList<QWidget*> takeActions();

    ScreenFields _f;
    ScreenList* _list = nullptr;
    QPointer<QWidget> _shown;
    Form _form = Form::phone;
    Leading _leading = Leading::none;
    bool _built = false;
    bool _asking = false;
    QPointer<kit::PaneScope> _scope;
    QMetaObject::Connection _scopeLink;
    QList<QPointer<QWidget>> _parked; // hidden by the scaffold while no form uses them
    QList<QPointer<QWidget>> _taken;  // taken by the form being built, shown with it
    QList<QMetaObject::Connection> _forgets;
};

} // namespace pieces
