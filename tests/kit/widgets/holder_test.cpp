// The holder that screens rebuild their parts in: what goes at once, what goes later, what stays.
#include "helpers.h"

#include "kit/holder.h"
#include "kit/marks.h"

#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace kit;
using namespace kit::foundation;

namespace {

// A holder in a shown window.
struct Held {
    // The window owns the layout and, once added, the holder, so the plain pointer below stays
    // good as long as this struct lives and nothing deletes it by hand.
    kittest::Window win;
    Holder* holder;
    explicit Held(Holder::Fields fields = {})
    {
        auto* column = new QVBoxLayout(&win.w);
        holder = new Holder(fields);
        column->addWidget(holder);
        QCoreApplication::processEvents(); // the window shows its new child
    }
};

// Deferred deletes are not run by processEvents(), so the tests deliver them here by hand. A null
// receiver means those of all objects.
void drain() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

TEST(HolderTest, NewContentShowsAtOnceAndTheOldGoesOnceTheEventIsOver)
{
    Held h;
    // A QPointer turns null when its widget is destroyed, which is how the tests tell a deleted
    // widget from a hidden one.
    QPointer<QWidget> first = new QWidget;
    h.holder->set(first);
    EXPECT_TRUE(first->isVisible()); // no frame with the holder empty
    QPointer<QWidget> second = new QWidget;
    h.holder->set(second);
    ASSERT_TRUE(first); // still there for the tap that replaced it
    EXPECT_FALSE(first->isVisible());
    EXPECT_TRUE(second->isVisible());
    EXPECT_EQ(h.holder->content(), second.data());
    drain();
    EXPECT_FALSE(first);
    EXPECT_TRUE(second);
}

TEST(HolderTest, TheSameContentHandedInAgainStays)
{
    Held h;
    QPointer<QWidget> w = new QWidget;
    h.holder->set(w);
    // The second call must not queue the widget it was just given for deletion, or drain() would
    // destroy it and w would be null.
    h.holder->set(w);
    drain();
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(h.holder->content(), w.data());
}

TEST(HolderTest, ContentHiddenOnPurposeStaysHidden)
{
    Held h;
    auto* w = new QWidget;
    w->hide();
    h.holder->set(w);
    QCoreApplication::processEvents();
    EXPECT_FALSE(w->isVisible());
}

TEST(HolderTest, WhetherAnEmptyHolderKeepsItsPlace)
{
    struct Case {
        const char* name;
        bool hidesEmpty;
        bool shownEmpty;
    };
    for (const Case& c : {Case{"keeps its place", false, true}, Case{"hides", true, false}}) {
        SCOPED_TRACE(c.name);
        Held h({.hidesEmpty = c.hidesEmpty});
        // Empties a holder that never had content; the later set(nullptr) empties one that did.
        // Both ways must end in the same state.
        h.holder->set(nullptr);
        EXPECT_EQ(h.holder->isVisible(), c.shownEmpty);
        h.holder->set(new QWidget);
        EXPECT_TRUE(h.holder->isVisible());
        h.holder->set(nullptr);
        EXPECT_EQ(h.holder->isVisible(), c.shownEmpty);
        EXPECT_EQ(h.holder->content(), nullptr);
    }
}

TEST(HolderTest, AChildHandedInAgainKeepsItsTextAndFocusWhileTheOthersGo)
{
    Held h({.gap = 8, .hidesEmpty = true, .stacks = true});
    auto* field = new QLineEdit;
    QPointer<QWidget> label = new QWidget;
    label->setFixedHeight(20);
    h.holder->set({label.data(), field});
    // A widget takes focus only in the active window. The assertion below makes sure the field had
    // it before the swap, so that the later check means it was kept.
    h.win.w.activateWindow();
    field->setFocus();
    field->setText(QStringLiteral("Fix the pump"));
    // setText() leaves the cursor at the end, 12 here, so a 3 after the swap shows that the field
    // was neither rebuilt nor filled again.
    field->setCursorPosition(3);
    QCoreApplication::processEvents();
    ASSERT_TRUE(field->hasFocus());

    auto* note = new QWidget;
    note->setFixedHeight(10);
    // The label is left out and so must go, the field is handed in again and must stay, and the
    // null entry takes neither a place nor a gap.
    h.holder->set({note, field, nullptr});
    drain();
    EXPECT_FALSE(label);
    EXPECT_TRUE(field->hasFocus());
    EXPECT_EQ(field->text(), QStringLiteral("Fix the pump"));
    EXPECT_EQ(field->cursorPosition(), 3);
    // The outer layout runs first to give the holder its size, then the holder's own places the
    // children; positions read earlier could be stale.
    h.win.w.layout()->activate();
    h.holder->layout()->activate();
    EXPECT_EQ(note->y(), 0);
    // The note is 10 high from y 0, so bottom() is 9 and the field starts at 9 + 1 + 8 = 18.
    EXPECT_EQ(field->y(), note->geometry().bottom() + 1 + 8);                      // in the new order, gap apart
    EXPECT_EQ(h.holder->heightForWidth(300), 10 + 8 + field->sizeHint().height()); // each at its own height

    h.holder->set(QList<QWidget*>{});
    EXPECT_FALSE(h.holder->isVisible());
}

TEST(HolderTest, ContentDeletedElsewhereIsNoLongerHeld)
{
    Held h;
    auto* w = new QWidget;
    h.holder->set(w);
    // Deleted behind the holder's back: content() must turn null, and the next set() must not
    // touch the old pointer.
    delete w;
    EXPECT_EQ(h.holder->content(), nullptr);
    auto* next = new QWidget;
    h.holder->set(next);
    EXPECT_EQ(h.holder->content(), next);
}

// The colour of the glyph's solid pixels, drawn on nothing.
QColor solid(QWidget* w)
{
    // Only the children flag is passed, so no window background is painted and the pixels left
    // untouched stay transparent. Edge pixels blended with nothing have an alpha below 255 and are
    // passed over.
    QImage image(w->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    w->render(&image, {}, {}, QWidget::DrawChildren);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) == 255)
                return QColor(image.pixel(x, y));
    // With no solid pixel the result is an invalid colour, which equals no valid one, so the
    // comparison fails.
    return {};
}

TEST(IconViewTest, AGivenColourOrTheThemeDefaultAtAFixedSize)
{
    kittest::Window win;
    auto* fixed = new IconView(Icon::add, 24, QColor(Qt::red), &win.w);
    auto* byDefault = new IconView(Icon::add, 20.5, QColor(), &win.w);
    EXPECT_EQ(fixed->size(), QSize(24, 24));
    EXPECT_EQ(byDefault->size(), QSize(21, 21)); // a part pixel is a whole one
    EXPECT_EQ(byDefault->sizeHint(), QSize(21, 21));
    EXPECT_TRUE(fixed->testAttribute(Qt::WA_TransparentForMouseEvents)); // taps go to the row
    EXPECT_EQ(solid(fixed), QColor(Qt::red));
    EXPECT_EQ(solid(byDefault), VeContext::c(byDefault).ink2);
}

TEST(DividerTest, OnePixelAcrossOrDown)
{
    kittest::Window win;
    Divider across;
    Divider down(Qt::Vertical);
    // An equal minimum and maximum leave a layout no room to stretch the line's thickness.
    EXPECT_EQ(across.minimumHeight(), 1);
    EXPECT_EQ(across.maximumHeight(), 1);
    EXPECT_EQ(down.minimumWidth(), 1);
    EXPECT_EQ(down.maximumWidth(), 1);
}

} // namespace
