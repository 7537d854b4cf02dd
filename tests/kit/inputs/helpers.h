#pragma once
// Shared pieces of the kit input tests: the bundled fonts and the light theme, and a shown
// window of a chosen size holding one control.
#include "kit/theme.h"
#include "kit/appearance.h"

#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

namespace kittest {

inline void setUpTheme()
{
    static const bool fonts = [] {
        kit::registerFonts();
        return true;
    }();
    (void)fonts;
    kit::theme::apply(kit::veTheme(kit::Brightness::light));
}

// A window `size` large with `child` at the top, shown and exposed.
struct Window {
    explicit Window(QWidget* child, QSize size = {600, 500})
    {
        setUpTheme();
        window = std::make_unique<QWidget>();
        window->resize(size);
        auto* col = new QVBoxLayout(window.get());
        col->setContentsMargins(10, 10, 10, 10);
        col->addWidget(child);
        col->addStretch(1);
        window->show();
        (void)QTest::qWaitForWindowExposed(window.get());
        QCoreApplication::processEvents();
    }
    std::unique_ptr<QWidget> window;
};

} // namespace kittest
