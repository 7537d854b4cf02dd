#pragma once
// While the stored sign-in is being restored: a spinner in the middle of the page.
#include <QWidget>

class StartingScreen : public QWidget {
    Q_OBJECT
public:
    explicit StartingScreen(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
