// The theme's input rules reach the stock text inputs one by one; the application carries no
// sheet, so other widgets keep the plain style.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTextBrowser>
#include <QTextEdit>
#include <QTest>
#include <QVBoxLayout>

#include "kit/theme.h"
#include "kit/appearance.h"

using namespace kit;

namespace {

bool throughSheetEngine(const QWidget& w)
{
    return QByteArray(w.style()->metaObject()->className()) == "QStyleSheetStyle";
}

// The colour of the middle of the left border, where the rounded corners don't reach.
QColor leftBorder(QWidget& w) { return w.grab().toImage().pixelColor(0, w.height() / 2); }

void setError(QWidget& w, bool on)
{
    w.setProperty("veError", on);
    w.style()->unpolish(&w);
    w.style()->polish(&w);
    w.update();
}

class InputSheet : public ::testing::Test {
protected:
    void SetUp() override { theme::apply(veTheme(Brightness::light)); }
    void TearDown() override { theme::apply(veTheme(Brightness::light)); }
};

} // namespace

TEST_F(InputSheet, BareTextInputsTakeTheRulesAndOtherWidgetsStayPlain)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* line = new QLineEdit;
    auto* text = new QTextEdit;
    auto* plain = new QPlainTextEdit;
    auto* browser = new QTextBrowser; // a kind of QTextEdit, as the rules' selectors match it
    auto* label = new QLabel(QStringLiteral("label"));
    auto* button = new QPushButton(QStringLiteral("button"));
    for (QWidget* w : std::initializer_list<QWidget*>{line, text, plain, browser, label, button})
        layout->addWidget(w);
    window.show();

    EXPECT_TRUE(qApp->styleSheet().isEmpty());
    const QString rules = theme::current().styleSheet;
    for (QWidget* w : std::initializer_list<QWidget*>{line, text, plain, browser}) {
        SCOPED_TRACE(w->metaObject()->className());
        EXPECT_EQ(w->styleSheet(), rules);
        EXPECT_TRUE(throughSheetEngine(*w));
    }
    for (QWidget* w : std::initializer_list<QWidget*>{&window, label, button}) {
        SCOPED_TRACE(w->metaObject()->className());
        EXPECT_TRUE(w->styleSheet().isEmpty());
        EXPECT_FALSE(throughSheetEngine(*w));
    }
}

TEST_F(InputSheet, ErrorPropertyDrawsTheDangerBorderAndThemeChangeRestylesInputs)
{
    QLineEdit line;
    line.resize(200, 48);
    line.show();
    const VeTheme light = veTheme(Brightness::light), dark = veTheme(Brightness::dark);
    EXPECT_EQ(leftBorder(line), light.input.border);

    setError(line, true);
    EXPECT_EQ(leftBorder(line), light.input.errorBorder);

    theme::apply(dark);
    EXPECT_EQ(line.styleSheet(), dark.styleSheet);
    EXPECT_EQ(leftBorder(line), dark.input.errorBorder);
    setError(line, false);
    EXPECT_EQ(leftBorder(line), dark.input.border);

    // An input made under the dark theme takes the dark rules.
    QPlainTextEdit later;
    later.show();
    EXPECT_EQ(later.styleSheet(), dark.styleSheet);
}

TEST_F(InputSheet, AnInputsOwnSheetIsKeptThroughThemeChanges)
{
    const QString own = QStringLiteral("QLineEdit { border: none; background: transparent; }");
    QLineEdit line;
    line.setStyleSheet(own);
    line.show();
    EXPECT_EQ(line.styleSheet(), own);
    theme::apply(veTheme(Brightness::dark));
    EXPECT_EQ(line.styleSheet(), own);
    theme::apply(veTheme(Brightness::light));
    EXPECT_EQ(line.styleSheet(), own);

    // Cleared by its owner, it takes the theme's rules at the next change.
    line.setStyleSheet(QString());
    theme::apply(veTheme(Brightness::dark));
    EXPECT_EQ(line.styleSheet(), veTheme(Brightness::dark).styleSheet);
}

// The focused input's text cursor is the theme's cursor colour, not the inverse of the field
// under it; read-only inputs show none.
TEST_F(InputSheet, TextCursorIsDrawnInTheThemesCursorColour)
{
    for (Brightness b : {Brightness::light, Brightness::dark}) {
        SCOPED_TRACE(b == Brightness::dark ? "dark" : "light");
        const VeTheme t = veTheme(b);
        theme::apply(t);
        EXPECT_EQ(t.cursor, t.c.ink);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* line = new QLineEdit(QStringLiteral("ab"));
        auto* plain = new QPlainTextEdit(QStringLiteral("ab"));
        auto* locked = new QLineEdit(QStringLiteral("ab"));
        locked->setReadOnly(true);
        for (QWidget* w : std::initializer_list<QWidget*>{line, plain, locked})
            layout->addWidget(w);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

        for (QWidget* input : std::initializer_list<QWidget*>{line, plain}) {
            SCOPED_TRACE(input->metaObject()->className());
            input->setFocus();
            QCoreApplication::processEvents();
            QWidget* surface = input == plain ? plain->viewport() : input;
            auto* mark = surface->findChild<QWidget*>(QStringLiteral("textCursor"));
            ASSERT_TRUE(mark);
            ASSERT_TRUE(mark->isVisible());
            const QRect at = mark->geometry();
            EXPECT_EQ(at.width(), 1);
            EXPECT_GE(at.height(), 14);
            const QImage shown = surface->grab().toImage();
            EXPECT_EQ(shown.pixelColor(at.x(), at.center().y()), t.cursor);
            // Without the mark the field under it is plain: Qt draws no cursor of its own.
            mark->hide();
            const QImage bare = surface->grab().toImage();
            EXPECT_EQ(bare.pixelColor(at.x(), at.center().y()), t.input.fill);
            mark->show();
        }
        locked->setFocus();
        QCoreApplication::processEvents();
        const auto* mark = locked->findChild<QWidget*>(QStringLiteral("textCursor"));
        EXPECT_TRUE(!mark || !mark->isVisible());
    }
}
