#pragma once
// The whole application in a plain window of the given size, shown, as the program shows it.
#include <QSize>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

#include "velmo_app.h"

namespace test {

inline std::unique_ptr<QWidget> showApp(platform::state::Container& box, QSize size = {1280, 720})
{
    auto window = std::make_unique<QWidget>();
    auto* column = new QVBoxLayout(window.get());
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new app::VelmoApp(box));
    window->resize(size);
    window->show();
    return window;
}

} // namespace test
