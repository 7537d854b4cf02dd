#pragma once
// When the server cannot be reached: a way to try again. The session's new status decides
// what shows next.
#include <QWidget>

#include "platform/state/state.h"

class OfflineScreen : public QWidget {
    Q_OBJECT
public:
    explicit OfflineScreen(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    rx::ConsumerRef _ref;
};
