#pragma once
// While the stored sign-in is being restored: a spinner in the middle of the page. Once it has
// been drawn, and while the stored tokens are still being read, it builds the sign-in page
// ahead (hidden): a start without tokens goes there next.
#include <QWidget>

namespace screens::auth {

class StartingScreen : public QWidget {
    Q_OBJECT
public:
    explicit StartingScreen(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void _prepareSignIn();

    bool _drawn = false;
};

} // namespace screens::auth
