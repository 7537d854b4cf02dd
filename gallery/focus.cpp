// Gallery page of the focus ring: every kind of control at rest, hovered, pressed and with the
// keyboard's focus, so the ring can be told apart from the other states in both themes.
#include "gallery.h"

#include "kit/theme.h"
#include "kit/foundation/layouts.h"
#include "kit/foundation/pressable.h"
#include "kit/foundation/text.h"
#include "kit/inputs.h"
#include "kit/base.h"
#include "kit/buttons.h"
#include "kit/cards.h"
#include "kit/foundation/icons.h"

#include <QApplication>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

#include <functional>
#include <memory>

using namespace kit;
using namespace kit::foundation;

namespace {

// Builds one gallery page that shows 17 sample controls, each as four pictures side by side. The
// page holds pictures, not live controls: shot() puts a freshly built control in a short-lived
// window, drives it into one State, renders the window to a QPixmap and lets the window go. Shots
// then draws the four pixmaps in a row, and Page stacks the rows under their names. Because shot()
// shows windows and runs the event loop, building the page needs a live QApplication and blocks
// until the last picture is taken.
enum class State { rest, hover, press, focus };

// build must return a new widget on each call, since it runs once per State and the window that
// adopts the widget destroys it; a cached pointer would dangle by the second picture.
struct Kind {
    QString name;
    std::function<QWidget*()> build;
    int width = 220;
};

// The control in a window of its own, in the state asked for, as a picture.
QPixmap shot(const Kind& k, State s)
{
    // The window owns the field and the control through its layout, so both go when it leaves
    // scope and the picture alone survives.
    auto window = std::make_unique<QWidget>();
    auto* col = new QVBoxLayout(window.get());
    col->setContentsMargins(6, 6, 6, 6);
    auto* before = new VeField({.label = QString()}); // Tab comes from here
    before->setFixedHeight(0);
    col->addWidget(before);
    QWidget* control = k.build();
    col->addWidget(control);
    window->resize(k.width + 12, control->sizeHint().height() + 12);
    window->show();
    window->activateWindow();
    // Focus events reach a control only in the active window.
    for (int i = 0; i < 100 && !window->isActiveWindow(); ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    // The control may be a Pressable itself or merely contain one, so a search of its children is
    // the fallback. If neither gives one, p stays null and the hover and press pictures come out
    // as at rest.
    auto* p = dynamic_cast<Pressable*>(control);
    if (!p)
        p = control->findChild<Pressable*>();
    switch (s) {
    case State::rest: break;
    case State::hover:
        if (p) {
            QEnterEvent e(QPointF(4, 4), QPointF(4, 4), p->mapToGlobal(QPointF(4, 4)));
            QApplication::sendEvent(p, &e);
        }
        break;
    case State::press:
        if (p)
            p->setDown(true);
        break;
    case State::focus:
        // As a person gets there: Tab from the control before.
        before->editor()->setFocus(Qt::MouseFocusReason);
        // Lets the field settle with the focus first, because the Tab below moves on from there.
        QApplication::processEvents();
        {
            QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
            QApplication::sendEvent(before->editor(), &tab);
        }
        break;
    }
    QApplication::processEvents();
    // The pixmap is sized in device pixels and then told its ratio: a window 232 wide at ratio 2
    // takes 464 pixels and still measures 232 when drawn. Its pixels are undefined until fill().
    QPixmap out(window->size() * window->devicePixelRatioF());
    out.setDevicePixelRatio(window->devicePixelRatioF());
    out.fill(VeContext::c(window.get()).page);
    window->render(&out);
    return out;
}

class Shots : public QWidget {
public:
    explicit Shots(QList<QPixmap> shots) : _shots(std::move(shots))
    {
        // Sizes count in device-independent pixels, with a gap of 12 after each picture, the last
        // included: four pictures 232 wide make 4 * 244 = 976. paintEvent() has to step the same
        // way.
        int w = 0, h = 0;
        for (const QPixmap& p : _shots) {
            w += int(p.deviceIndependentSize().width()) + 12;
            h = std::max(h, int(p.deviceIndependentSize().height()));
        }
        setFixedSize(w, h);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        int x = 0;
        for (const QPixmap& s : _shots) {
            p.drawPixmap(x, 0, s);
            x += int(s.deviceIndependentSize().width()) + 12;
        }
    }

private:
    QList<QPixmap> _shots;
};

class Page : public QWidget {
public:
    Page()
    {
        _col = new ColLayout(14, this);
        _col->setContentsMargins(24, 24, 24, 24);
    }
    void add(QWidget* w) { _col->addWidget(w); }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), VeContext::c(this).page); }

private:
    ColLayout* _col;
};

QWidget* text(const QString& t, int size, int weight, bool muted)
{
    // The colours are read now and fixed in the style, so the text must be built under the theme
    // it is shown in.
    const VeColors& c = VeContext::c();
    return new VText(
        t,
        TextStyle{
            .size = qreal(size), .lineHeight = qreal(size + 6), .weight = weight, .colour = muted ? c.muted : c.ink});
}

} // namespace

GALLERY_PAGE(focus)
{
    const QList<Kind> kinds = {
        {"Button, primary",
         [] { return new VeButton({.label = "New task", .onPressed = [] {}, .kind = Btn::primary}); }},
        {"Button, grey", [] { return new VeButton({.label = "Later", .onPressed = [] {}, .kind = Btn::grey}); }},
        {"Button, outline",
         [] { return new VeButton({.label = "Create an account", .onPressed = [] {}, .kind = Btn::outline}); }},
        {"Button, text", [] { return new VeButton({.label = "Cancel", .onPressed = [] {}, .kind = Btn::text}); }},
        {"Button, danger", [] { return new VeButton({.label = "Delete", .onPressed = [] {}, .kind = Btn::danger}); }},
        {"Button, danger fill",
         [] { return new VeButton({.label = "Delete", .onPressed = [] {}, .kind = Btn::dangerFill}); }},
        {"Pill", [] { return new Pill("Company"); }, 140},
        {"Pill, chosen",
         [] {
             auto* p = new Pill("Company");
             p->setChosen(true);
             return p;
         },
         140},
        {"Segment", [] { return new Segment("Week"); }, 100},
        {"Switch", [] { return new Switch(true); }, 70},
        {"Row",
         [] { return new VeRow({.title = "Fix the roof", .subtitle = QString("Harbour Road"), .onTap = [] {}}); }, 260},
        {"Tick row", [] { return new TickRow({.title = "Cement, 20 bags", .onTap = [] {}}); }, 260},
        {"Link", [] { return new LinkText({.text = "Pick from the list", .onTap = [] {}}); }, 170},
        {"Picker field", [] { return new PickerField({.label = "Project", .value = "Villa", .onTap = [] {}}); }, 240},
        {"Text field", [] { return new VeField({.label = "Email", .hint = QString("you@company.com")}); }, 240},
        {"Text field with a message",
         [] { return new VeField({.label = "Email", .error = QString("Enter your email.")}); }, 240},
        {"Card", [] { return new VeCard({.child = text("Company", 15, 600, false), .onTap = [] {}}); }, 200},
    };
    auto* page = new Page;
    page->add(text("The focus ring", 22, 600, false));
    page->add(text("Each control at rest, hovered, pressed, then reached with Tab.", 14, 400, true));
    for (const Kind& k : kinds) {
        page->add(text(k.name, 14, 600, false));
        // Braces evaluate left to right, so the four windows open one after another in the order
        // the page's subtitle gives.
        page->add(
            new Shots({shot(k, State::rest), shot(k, State::hover), shot(k, State::press), shot(k, State::focus)}));
    }
    return page;
}
